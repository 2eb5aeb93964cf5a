// The installer started, for the tests of its transfer phase.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/installer/InstallerFixture.h"

namespace testing_installer {

class TransferTest : public InstallerTest {
 protected:
  TransferTest() { Start(); }

  // Runs the transfer phase alone on the typed directory.
  std::string Transfer(const std::string& directory, bool expectGoOn = true) {
    backend_.Type("Edit1", directory);
    std::string missing = "stale";
    EXPECT_EQ(Form().TransferFiles(missing), expectGoOn);
    return missing;
  }
  // The lengths of the path edit's text at each immediate repaint.
  std::vector<std::size_t> RepaintedEditLengths() const {
    std::vector<std::size_t> lengths;
    for (const auto& repaint : backend_.Repaints()) lengths.push_back(repaint.Texts.at("Edit1").size());
    return lengths;
  }
};

}  // namespace testing_installer
