#include "ui/pages/ProjectPage.h"

ProjectPage::ProjectPage (AppModel* m) : Page ("ProjectPage", m)
{
}

ProjectPage::~ProjectPage() = default;

void ProjectPage::resized()
{
}
