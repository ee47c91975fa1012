/*
 * Forwards each call to a matcher held behind a private pointer, so one matcher serves all calls
 * on an object.
 */
#include "q_orvprocess.h"

#include "self_test.h"
#include "shape_matcher.h"

struct Q_OrvProcess::Impl
{
    orv::ShapeMatcher matcher;
};

Q_OrvProcess::Q_OrvProcess() : d(std::make_unique<Impl>()) {}

// Defined here because unique_ptr needs Impl complete to delete it.
Q_OrvProcess::~Q_OrvProcess() = default;

bool Q_OrvProcess::q_image_position(cv::Mat &temp, cv::Mat &img, CTemplateProperty &pro, cv::Point_<float> &pos)
{
    orv::MatchResult result;
    if (!d->matcher.find(temp, img, pro, result))
        return false;
    // Reached only on success; otherwise pos keeps its value.
    pos = cv::Point_<float>(float(result.point.x), float(result.point.y));
    return true;
}

int Q_OrvProcess::test()
{
    return orv::run_self_test();
}
