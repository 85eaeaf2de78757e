#include "ui/pages/SetupPage.h"

SetupPage::SetupPage (AppModel* m) : Page ("SetupPage", m)
{
}

SetupPage::~SetupPage() = default;

void SetupPage::resized()
{
}
