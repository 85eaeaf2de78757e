#include "ui/pages/Page1.h"

Page1::Page1 (AppModel* m) : Page ("Page1", m) {}

Page1::~Page1() = default;

void Page1::resized() {}
