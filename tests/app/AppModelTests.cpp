#include "support/TestSupport.h"
#include "app/AppModel.h"

using namespace testing_support;

TEST (AppModel, StartsWithTheDefaultsWhenThereIsNoSettingsFile)
{
    AppModel model;
    EXPECT_EQ (model.getThreshold(), -55);
    EXPECT_EQ (model.getSilenceLength(), 15);
    EXPECT_EQ (model.getMinSilence(), 2);
    EXPECT_EQ (model.getOutputFormat(), 1);
    EXPECT_TRUE (model.getLameVbr());
    EXPECT_EQ (model.getLameQuality(), 2);
    EXPECT_FALSE (model.getKeepWaves());
    EXPECT_TRUE (model.getAddTrackNumbers());
    EXPECT_FALSE (model.getPreamp());
    EXPECT_EQ (model.getRootDir(), AppModel::getDocumentsFolder().getFullPathName());
    EXPECT_EQ (model.getDestDir(), model.getRootDir());
}
