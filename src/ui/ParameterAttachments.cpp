/*
 * Looks each parameter up by id before using it, so that an unknown id gives an empty result.
 */
#include "ui/ParameterAttachments.h"

namespace zuv
{
using Tree = juce::AudioProcessorValueTreeState;

std::unique_ptr<Tree::SliderAttachment> attachSlider (Tree& tree, const juce::String& parameterId, juce::Slider& slider)
{
    if (tree.getParameter (parameterId) == nullptr)
        return nullptr;
    // The caller owns the attachment, which refers to both the tree and the slider, and must
    // destroy it before either of them.
    return std::make_unique<Tree::SliderAttachment> (tree, parameterId, slider);
}

std::unique_ptr<Tree::ButtonAttachment> attachButton (Tree& tree, const juce::String& parameterId, juce::Button& button)
{
    if (tree.getParameter (parameterId) == nullptr)
        return nullptr;
    return std::make_unique<Tree::ButtonAttachment> (tree, parameterId, button);
}

std::unique_ptr<Tree::ComboBoxAttachment> attachComboBox (Tree& tree, const juce::String& parameterId, juce::ComboBox& box)
{
    jassert (box.getNumItems() > 0);
    if (tree.getParameter (parameterId) == nullptr)
        return nullptr;
    return std::make_unique<Tree::ComboBoxAttachment> (tree, parameterId, box);
}

std::optional<double> parameterDefault (Tree& tree, const juce::String& parameterId)
{
    // The default is stored normalised from 0 to 1 and is mapped through the parameter's range:
    // 0.5 on a linear range of -12 to 12 gives 0.
    if (auto* parameter = tree.getParameter (parameterId))
        return (double) parameter->convertFrom0to1 (parameter->getDefaultValue());
    return std::nullopt;
}
} // namespace zuv
