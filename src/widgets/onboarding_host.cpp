/*
 * Starts as a hidden overlay that lets mouse events through.
 */
#include "widgets/onboarding_host.h"

OnboardingHost::OnboardingHost(Navigator *navigator, QWidget *parent) : QWidget(parent), _navigator(navigator)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}
