// Test fixture for the settings that read the shipped catalogue: the program's own skin archive
// set, its 119 settings loaded (the first catalogue's 88 and the 31 the game's 1.0 added), and a
// temporary folder for the local settings file. Test thread only.
#pragma once

#include "settings/catalogue.h"
#include "skin/embedded_skin.h"
#include "skin/skin_files.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillet::test {

class ShippedCatalogueFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    ASSERT_TRUE(SetSkinArchive(EmbeddedSkinArchive()));
    LoadCatalogue(&catalogue_);
    ASSERT_EQ(catalogue_.size(), 119);
    local_file_ = folder_.filePath("VardoPalServerConfig.ini");
  }
  void TearDown() override { ClearSkinArchive(); }

  QTemporaryDir folder_;
  QList<EditItemModel> catalogue_;
  QString local_file_;  // not created by the fixture
};

}  // namespace quillet::test
