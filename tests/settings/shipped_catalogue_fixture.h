// Test fixture for the settings that read the shipped catalogue: the program's own skin archive
// set, its 88 settings loaded, and a temporary folder for the local settings file. Test thread
// only.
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
    ASSERT_EQ(catalogue_.size(), 88);
    local_file_ = folder_.filePath("VardoPalServerConfig.ini");
  }
  void TearDown() override { ClearSkinArchive(); }

  QTemporaryDir folder_;
  QList<EditItemModel> catalogue_;
  QString local_file_;  // not created by the fixture
};

}  // namespace quillet::test
