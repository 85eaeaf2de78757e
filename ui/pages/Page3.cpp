#include "ui/pages/Page3.h"

Page3::Page3 (AppModel* m) : Page ("Page3", m)
{
}

Page3::~Page3() = default;

void Page3::resized()
{
}
