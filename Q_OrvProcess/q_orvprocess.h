#pragma once
// Q_OrvProcess: finds a learnt template in a camera image.
// (The contract of each call is documented here by the engine's authors.)

#include "q_orvprocess_export.h"

#include <ctemplateproperty.h>

#include <opencv2/core.hpp>

#include <memory>

class Q_ORVPROCESS_EXPORT Q_OrvProcess
{
public:
    Q_OrvProcess();
    ~Q_OrvProcess();
    Q_OrvProcess(const Q_OrvProcess &) = delete;
    Q_OrvProcess &operator=(const Q_OrvProcess &) = delete;

    bool q_image_position(cv::Mat &temp, cv::Mat &img, CTemplateProperty &pro, cv::Point_<float> &pos);
    int test();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
