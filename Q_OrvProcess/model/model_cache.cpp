#include "model/model_cache.h"

#include <cstring>

namespace orv {

bool same_pixels(const cv::Mat &a, const cv::Mat &b)
{
    if (a.size() != b.size() || a.type() != b.type())
        return false;
    const size_t row_bytes = size_t(a.cols) * a.elemSize();
    for (int y = 0; y < a.rows; ++y)
        if (std::memcmp(a.ptr(y), b.ptr(y), row_bytes) != 0)
            return false;
    return true;
}

std::shared_ptr<const ShapeModel> ModelCache::get(const cv::Mat &temp, int grad_threshold, int levels,
                                                  const cv::Mat &mask, int halvings)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->grad_threshold == grad_threshold && it->levels == levels && it->halvings == halvings
            && same_pixels(it->pixels, temp) && same_pixels(it->mask, mask)) {
            m_entries.splice(m_entries.begin(), m_entries, it);
            return m_entries.front().model;
        }
    }
    // Below the template's own pyramid a model is the one of that depth
    // deepened: only that one is built. (A template of one level has its
    // only level thinned for the scan, so it is no such base.)
    const int own = own_depth(temp.size());
    std::shared_ptr<const ShapeModel> model;
    if (halvings > 0) {
        const std::shared_ptr<const ShapeModel> base = get(temp, grad_threshold, levels, mask);
        model = base;
        if (base) {
            auto shrunk = std::make_shared<ShapeModel>(*base);
            ++m_builds;
            if (shrink_coarse_levels(temp, grad_threshold, halvings, mask, *shrunk))
                model = std::move(shrunk);
        }
    } else if (levels > own && own > 0) {
        const std::shared_ptr<const ShapeModel> base = get(temp, grad_threshold, own, mask);
        // Edges that fade up the template's pyramid end every deeper model
        // where they end this one.
        if (!base || base->top_level() < own)
            return base;
        auto deeper = std::make_shared<ShapeModel>(*base);
        deepen_model(*deeper, levels);
        model = std::move(deeper);
    } else {
        auto built = std::make_shared<ShapeModel>();
        ++m_builds;
        if (build_shape_model(temp, grad_threshold, levels, *built, mask))
            model = std::move(built);
    }
    // Failures are remembered too: a template without edges stays so.
    m_entries.push_front(Entry{temp.clone(), mask.clone(), grad_threshold, levels, halvings, model});
    if (m_entries.size() > kCapacity)
        m_entries.pop_back();
    return model;
}

} // namespace orv
