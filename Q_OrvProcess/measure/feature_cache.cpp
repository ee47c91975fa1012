#include "measure/feature_cache.h"

#include "model/model_cache.h"

namespace orv {

std::shared_ptr<const FeatureModel> FeatureCache::get(const cv::Mat &temp, int grad_threshold, FeatureKind kind)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->grad_threshold == grad_threshold && it->kind == kind && same_pixels(it->pixels, temp)) {
            m_entries.splice(m_entries.begin(), m_entries, it);
            return m_entries.front().model;
        }
    // A view into a larger picture is learnt as the picture it shows: the
    // gradient filter must not read the pixels around it.
    const cv::Mat own = temp.clone();
    FeatureModel model;
    std::shared_ptr<const FeatureModel> found;
    if (learn_feature(own, grad_threshold, kind, model))
        found = std::make_shared<const FeatureModel>(std::move(model));
    m_entries.push_front({own, grad_threshold, kind, found});
    if (m_entries.size() > kCapacity)
        m_entries.pop_back();
    return found;
}

} // namespace orv
