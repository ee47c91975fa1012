/*
 * Serves models from a short list kept in order of use: a lookup compares parameters and then
 * pixels, moves a hit to the front, and otherwise builds, stores at the front and trims the back.
 */
#include "model_cache.h"

#include <cstring>

namespace orv {

namespace {

bool same_pixels(const cv::Mat &a, const cv::Mat &b)
{
    if (a.size() != b.size() || a.type() != b.type())
        return false;
    // Compared row by row, as either image may be a view with gaps between its rows.
    const size_t row_bytes = size_t(a.cols) * a.elemSize();
    for (int y = 0; y < a.rows; ++y)
        if (std::memcmp(a.ptr(y), b.ptr(y), row_bytes) != 0)
            return false;
    return true;
}

} // namespace

std::shared_ptr<const ShapeModel> ModelCache::get(const cv::Mat &temp, int grad_threshold, int levels)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->grad_threshold == grad_threshold && it->levels == levels && same_pixels(it->pixels, temp)) {
            m_entries.splice(m_entries.begin(), m_entries, it);
            return m_entries.front().model;
        }
    }
    auto model = std::make_shared<ShapeModel>();
    ++m_builds;
    if (!build_shape_model(temp, grad_threshold, levels, *model))
        model.reset();
    // Failures are remembered too: a template without edges stays so.
    m_entries.push_front(Entry{temp.clone(), grad_threshold, levels, model});
    // An evicted model stays alive for callers still holding its pointer.
    if (m_entries.size() > kCapacity)
        m_entries.pop_back();
    return model;
}

} // namespace orv
