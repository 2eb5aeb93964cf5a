// The Linux start-up step: the class library, shared with Windows, tells
// nothing of the prefix; the step tells, in one box, what it lacks.
#include "platform/vcl/linux/HostStartup.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/vcl/Dialogs.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempPrefix.h"
#include "tests/vcl/TestApplication.h"

namespace testing_vcl {
namespace {

struct Row {
  const char* name;
  const char* prefix;   // WINEPREFIX, or nullptr for the test's own prefix
  const char* boxText;  // the one box the step shows, or nullptr for none
};

const Row kRows[] = {
    {"a prefix that cannot be made", "wine-prefix",
     "Could not create the prefix folder wine-prefix: it is not a full path."},
    {"a prefix that is whole", nullptr, nullptr},
};

TEST(HostStartupTest, TheApplicationObjectTellsNothingAndTheStepTellsWhatThePrefixLacks) {
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    testing_support::TempPrefix prefix;
    testing_support::ScopedVariable chosen("WINEPREFIX");
    if (row.prefix != nullptr) ::setenv("WINEPREFIX", row.prefix, 1);
    headless::HeadlessBackend backend;
    if (row.boxText != nullptr) backend.QueueAnswer(vcl::mrOk);
    TApplication application(backend);
    EXPECT_TRUE(backend.Dialogs().empty()) << "the shared class library says nothing of the prefix";

    vcl::RunHostStartup(application);
    if (row.boxText == nullptr) {
      EXPECT_TRUE(backend.Dialogs().empty());
      continue;
    }
    ASSERT_EQ(backend.Dialogs().size(), 1u);
    EXPECT_EQ(backend.Dialogs()[0].Request.Kind, vcl::DialogKind::Error);
    EXPECT_EQ(backend.Dialogs()[0].Request.Title, application.Title());
    EXPECT_EQ(backend.Dialogs()[0].Request.Text, row.boxText);
  }
}

}  // namespace
}  // namespace testing_vcl
