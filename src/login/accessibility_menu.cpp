/*
 * Keeps the accessibility choices, the effects they switch and the toggles that show them in step.
 * The preset, a toggle and the shortcut all end in apply(), which compares the new choices with
 * the stored ones, runs the effects of those that differ and then corrects the toggles.
 */
#include "login/accessibility_menu.hpp"

namespace glimgate::login {

AccessibilityMenu::AccessibilityMenu(AccessibilityWidgets widgets, AccessibilityEffects effects,
                                     AccessibilityChoices preset, bool screen_reader_installed)
    : widgets_(std::move(widgets)), effects_(std::move(effects)), screen_reader_installed_(screen_reader_installed) {
    AccessibilityChoices wanted;
    // Starts from all off and copies only what is offered, so a preset screen reader that is not
    // installed stays off.
    for (const auto option : offered_options(screen_reader_installed_))
        wanted = with_choice(wanted, option, preset.chosen(option), screen_reader_installed_);
    apply(wanted);
}

void AccessibilityMenu::choose(AccessibilityOption option, bool on) {
    apply(with_choice(choices_, option, on, screen_reader_installed_));
}

void AccessibilityMenu::flip_screen_reader() { choose(AccessibilityOption::ScreenReader, !choices_.screen_reader); }

void AccessibilityMenu::apply(const AccessibilityChoices& after) {
    const auto changed = changed_options(choices_, after);
    // Stored before the effects and toggles run: a choice sent back by set_active() then finds no
    // difference, and the exchange ends.
    choices_ = after;
    for (const auto option : changed) {
        const bool on = after.chosen(option);
        const auto& effect = option == AccessibilityOption::HighContrast ? effects_.high_contrast
                             : option == AccessibilityOption::LargeText  ? effects_.large_text
                                                                         : effects_.screen_reader;
        if (effect) effect(on);
    }
    // A toggle turned by the shortcut or a preset shows it; setting it again sends a choice that changes nothing.
    for (const auto& [option, toggle] : widgets_.toggles)
        if (toggle->get_active() != after.chosen(option)) toggle->set_active(after.chosen(option));
}

}  // namespace glimgate::login
