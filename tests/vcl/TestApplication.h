// A headless application with a small test form, for the class library's tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/headless/HeadlessBackend.h"

namespace testing_vcl {

using vcl::BorderStyle;
using vcl::ComponentKind;
using vcl::DialogRequest;
using vcl::FontStyle;
using vcl::FormDescription;
using vcl::Position;
using vcl::RunExitProcs;
using vcl::TApplication;
using vcl::TButton;
using vcl::TEdit;
using vcl::TForm;
using vcl::TGroupBox;
using vcl::TObject;
using vcl::clBlack;
using vcl::clGreen;
using vcl::clWindow;
using vcl::clWindowText;
using vcl::clYellow;
namespace headless = vcl::headless;

// A function-local static, built once on first call and returned by reference, so every TTestForm
// is built from the same description; GroupBox1 comes before Edit1 because a parent described
// after its child makes Load fail, and an empty Parent means the form.
inline const FormDescription& TestFormDescription() {
  static const FormDescription description{
      .Name = "TestForm",
      .ClassName = "TTestForm",
      .Caption = "Test window ",
      .BorderStyle = BorderStyle::Dialog,
      .Left = 40,
      .Top = 30,
      .ClientWidth = 300,
      .ClientHeight = 200,
      .Color = clGreen,
      .Font = {"MS Sans Serif", -13, FontStyle::Regular, clWindowText},
      .Position = Position::ScreenCenter,
      .Metrics = {120, 16},
      .OnCreate = "FormCreate",
      .Components =
          {
              {.Name = "GroupBox1", .Kind = ComponentKind::GroupBox, .Parent = "",
               .Bounds = {8, 32, 280, 90}, .Caption = "Status",
               .Font = {"Times New Roman", -17, FontStyle::Bold, clYellow}, .Color = clGreen,
               .TabOrder = 0},
              {.Name = "Edit1", .Kind = ComponentKind::Edit, .Parent = "GroupBox1",
               .Bounds = {10, 36, 260, 34}, .Caption = "",
               .Font = {"Times New Roman", -15, FontStyle::Bold, clBlack}, .Color = clWindow,
               .TabOrder = 0},
              {.Name = "Button1", .Kind = ComponentKind::Button, .Parent = "",
               .Bounds = {20, 150, 75, 41}, .Caption = "Go",
               .Font = {"MS Sans Serif", -17, FontStyle::Bold, clBlack}, .TabOrder = 1,
               .OnClick = "Button1Click"},
              {.Name = "Button2", .Kind = ComponentKind::Button, .Parent = "",
               .Bounds = {120, 150, 75, 41}, .Caption = "Cancel",
               .Font = {"MS Sans Serif", -17, FontStyle::Bold, clBlack}, .TabOrder = 2,
               .OnClick = "Button2Click"},
          },
  };
  return description;
}

// What the test form's handlers do; a test sets them before creating the form.
struct TestFormScript {
  // An empty function means the handler only records its name in calls.
  std::function<void(class TTestForm&)> formCreate;
  std::function<void(class TTestForm&)> button1Click;
};

// Shared by all tests; ApplicationTest clears it in SetUp and TearDown so one test's handlers
// never run in another.
inline TestFormScript& Script() {
  static TestFormScript script;
  return script;
}

class TTestForm : public TForm {
 public:
  explicit TTestForm(TApplication& application) : TForm(application, TestFormDescription()) {}

  // Null until BindComponents fills them during Load; FormsTest shows they are set by the time
  // OnCreate runs.
  TGroupBox* GroupBox1 = nullptr;
  TEdit* Edit1 = nullptr;
  TButton* Button1 = nullptr;
  TButton* Button2 = nullptr;
  std::vector<std::string> calls;  // handlers in the order they ran

 protected:
  // Maps the handler names in the description to lambdas; each lambda records its name in calls
  // before running the script, so calls keeps the order even when the script throws. Any other
  // name gives an empty Method.
  Method FindMethod(std::string_view name) override {
    if (name == "FormCreate")
      return [this](TObject*) {
        calls.push_back("FormCreate");
        if (Script().formCreate) Script().formCreate(*this);
      };
    if (name == "Button1Click")
      return [this](TObject*) {
        calls.push_back("Button1Click");
        if (Script().button1Click) Script().button1Click(*this);
      };
    if (name == "Button2Click")
      return [this](TObject*) {
        calls.push_back("Button2Click");
        // Button2Click takes nothing from the script and always closes the form, which ends the
        // loop when it is the main form.
        Close();
      };
    return {};
  }
  void BindComponents() override {
    // FindComponent gives null when the name is missing or the component has another class.
    GroupBox1 = FindComponent<TGroupBox>("GroupBox1");
    Edit1 = FindComponent<TEdit>("Edit1");
    Button1 = FindComponent<TButton>("Button1");
    Button2 = FindComponent<TButton>("Button2");
  }
};

// A headless backend on which any dialog the test did not queue an answer for
// fails the test, and a fresh application object.
class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared first, so a handler left over from an earlier test cannot run while this test's form
    // is created.
    Script() = {};
    // Any dialog with no answer queued by QueueAnswer comes here and fails the test.
    backend_.SetUnexpectedDialogHandler([](const DialogRequest& request) {
      ADD_FAILURE() << "unexpected dialog \"" << request.Title << "\": " << request.Text;
    });
    // backend_ is declared before application_, so it is built first and destroyed last, outliving
    // the application that uses it.
    application_ = std::make_unique<TApplication>(backend_);
  }
  void TearDown() override {
    // The application goes first, then any exit steps a Run registered, so none carry into the
    // next test.
    application_.reset();
    RunExitProcs();  // what a Run left registered
    Script() = {};
  }

  // The application owns the form; the reference is valid while application_ lives.
  TTestForm& CreateTestForm() { return *application_->CreateForm<TTestForm>(); }

  headless::HeadlessBackend backend_;
  std::unique_ptr<TApplication> application_;
};

}  // namespace testing_vcl
