// Drvplacer as a process against a private cupsd: the driver checked, printers added on our
// port and removed, and what is refused.

#include <chrono>
#include <fstream>
#include <thread>

#include "install/hookport/tests/installation_fixture.h"
#include "platform/spooler/printer_admin.h"

namespace install_testing {
namespace {

class DrvplacerTest : public InstallationTest {
 protected:
  void SetUp() override {
    InstallationTest::SetUp();
    if (HasFatalFailure()) return;
    auto installed = run("hookport", {"-AP"});
    ASSERT_EQ(installed.code, 0) << installed.output;
  }
  std::string ppd_of(const std::string& queue) const {
    std::ifstream in(cupsd_.folder() / "conf/ppd" / (queue + ".ppd"));
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
};

TEST_F(DrvplacerTest, APrinterWithBlanksIsMadeWithItsNameUriModelAndPolicy) {
  auto driver = run("drvplacer", {"-AGD"});
  EXPECT_EQ(driver.code, 0) << driver.output;
  auto added = run("drvplacer", {"-AP", "Office Printer #2 \"A\""});
  ASSERT_EQ(added.code, 0) << added.output;
  EXPECT_NE(added.output.find("is the CUPS printer Office_Printer__2__A_."), std::string::npos) << added.output;
  auto made = printer("Office_Printer__2__A_");
  ASSERT_TRUE(made);
  EXPECT_EQ(made->description, "Office Printer #2 \"A\"");
  EXPECT_EQ(made->device_uri, "pellanor:/Pella");
  EXPECT_EQ(made->op_policy, "pellanor");
  EXPECT_TRUE(made->accepting);
  EXPECT_FALSE(made->stopped);
  EXPECT_NE(ppd_of(made->queue).find("Generic PostScript Printer"), std::string::npos);

  // Another name that gives the same queue name gets a queue of its own.
  auto second = run("drvplacer", {"/ap", "Office/Printer #2 \"A\""});
  ASSERT_EQ(second.code, 0) << second.output;
  EXPECT_EQ(printer("Office_Printer__2__A__2")->description, "Office/Printer #2 \"A\"");
}

TEST_F(DrvplacerTest, AnExistingNameIsRefusedAndThePrinterLeftUnchanged) {
  add_printer("front", "copyto:/tmp");
  cupsd_.client({"lpadmin", "-p", "front", "-D", "Front Desk"});
  for (const char* name : {"Front Desk", "FRONT"}) {
    auto refused = run("drvplacer", {"-AP", name});
    EXPECT_EQ(refused.code, 1) << name;
    EXPECT_NE(refused.output.find("The printer already exists."), std::string::npos) << refused.output;
  }
  auto front = printer("front");
  EXPECT_EQ(front->device_uri, "copyto:/tmp");
  EXPECT_EQ(front->description, "Front Desk");
  std::error_code ec;
  EXPECT_EQ(platform::spooler::CupsSpooler().printers(ec).size(), 1u);
}

TEST_F(DrvplacerTest, RemovalDeletesThePrinterOfExactlyThatNameOnly) {
  ASSERT_EQ(run("drvplacer", {"-AP", "Sales"}).code, 0);
  ASSERT_EQ(run("drvplacer", {"-AP", "Sales2"}).code, 0);
  auto missing = run("drvplacer", {"-RB", "Sale"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.output.find("no printer is named \"Sale\""), std::string::npos) << missing.output;
  auto removed = run("drvplacer", {"-RB", "sales"});
  ASSERT_EQ(removed.code, 0) << removed.output;
  EXPECT_FALSE(printer("Sales"));
  EXPECT_TRUE(printer("Sales2"));
  // The driver's model is CUPS's and stays.
  EXPECT_EQ(run("drvplacer", {"-AGD"}).code, 0);
}

TEST_F(DrvplacerTest, UsageErrorsAndWaitsDoNoWork) {
  const std::string fifty_one(51, 'x');
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-AP"}, {"-AP", ""}, {"-AP", fifty_one}, {"-AP", "Office", "Printer"}, {"-RB"}}) {
    auto refused = run("drvplacer", args);
    EXPECT_EQ(refused.code, 2) << ::testing::PrintToString(args) << refused.output;
    EXPECT_NE(refused.output.find("Usage:"), std::string::npos);
  }
  auto waited = run("drvplacer", {"-DL", "-10", "-AP", "Late"});
  EXPECT_EQ(waited.code, 0) << waited.output;
  EXPECT_FALSE(printer("Late"));
  auto nothing = run("drvplacer", {});
  EXPECT_EQ(nothing.code, 0) << nothing.output;
  std::error_code ec;
  EXPECT_TRUE(platform::spooler::CupsSpooler().printers(ec).empty());
}

TEST_F(DrvplacerTest, PrintersAddedHerePrintThroughOurPortUntilTheMonitorIsRemovedAndAgainOnceItIsBack) {
  ASSERT_EQ(run("drvplacer", {"-AP", "Office Printer"}).code, 0);
  ASSERT_EQ(run("drvplacer", {"-AP", "Hall"}).code, 0);
  auto removed = run("hookport", {"-DP"});
  ASSERT_EQ(removed.code, 0) << removed.output;
  auto stopped = printer("Office_Printer");
  EXPECT_TRUE(stopped->stopped);
  EXPECT_FALSE(stopped->accepting);
  EXPECT_NE(stopped->state_message.find("Removed from the Pellanor port"), std::string::npos);
  // A purge gives it the scheduler's default policy, under which the backend refuses its jobs.
  ASSERT_EQ(cupsd_.client({"lpadmin", "-p", "Office_Printer", "-o", "printer-op-policy=default"}).code, 0);

  // Installing again brings back to work what the removal stopped; a printer that an
  // administrator stopped for another reason stays so. Adding a printer on the port again
  // adopts it.
  ASSERT_EQ(cupsd_.client({"cupsdisable", "-r", "paper jam", "Hall"}).code, 0);
  ASSERT_EQ(cupsd_.client({"cupsreject", "-r", "paper jam", "Hall"}).code, 0);
  auto installed = run("hookport", {"-AP"});
  ASSERT_EQ(installed.code, 0) << installed.output;
  auto running = printer("Office_Printer");
  EXPECT_FALSE(running->stopped);
  EXPECT_TRUE(running->accepting);
  EXPECT_EQ(running->state_message, "");
  EXPECT_EQ(running->op_policy, "pellanor");
  EXPECT_TRUE(printer("Hall")->stopped);
  EXPECT_EQ(printer("Hall")->state_message, "paper jam");
  ASSERT_EQ(run("drvplacer", {"-RB", "Hall"}).code, 0);
  ASSERT_EQ(cupsd_.client({"cupsdisable", "Office_Printer"}).code, 0);
  ASSERT_EQ(cupsd_.client({"cupsreject", "Office_Printer"}).code, 0);
  auto adopted = run("drvplacer", {"-AP", "Office Printer"});
  ASSERT_EQ(adopted.code, 0) << adopted.output;
  running = printer("Office_Printer");
  EXPECT_FALSE(running->stopped);
  EXPECT_TRUE(running->accepting);
  EXPECT_EQ(running->device_uri, "pellanor:/Pella");
  EXPECT_EQ(running->op_policy, "pellanor");

  // Its own removal still works once the monitor is gone.
  ASSERT_EQ(run("hookport", {"-DP"}).code, 0);
  EXPECT_EQ(run("drvplacer", {"-RB", "Office Printer"}).code, 0);
}

// A scheduler that has not read our policy from cupsd.conf (an installation where it could not
// be told to reload) refuses printers with it: the printers a removal stopped stay stopped with
// a reason that says what to run, and drvplacer names the cause; once it has read the policy,
// setting up the port again starts them.
TEST_F(DrvplacerTest, APolicyTheSchedulerHasNotReadIsNamedWithWhatToRun) {
  ASSERT_EQ(run("drvplacer", {"-AP", "Office Printer"}).code, 0);
  ASSERT_EQ(run("hookport", {"-DP"}).code, 0);
  ASSERT_EQ(cupsd_.client({"lpadmin", "-p", "Office_Printer", "-o", "printer-op-policy=default"}).code, 0);
  const fs::path conf = cupsd_.folder() / "conf/cupsd.conf";
  std::string with_policy;
  {
    std::ifstream in(conf);
    with_policy.assign(std::istreambuf_iterator<char>(in), {});
  }
  const auto begin = with_policy.find("<Policy pellanor>");
  ASSERT_NE(begin, std::string::npos);
  const auto end = with_policy.find("</Policy>", begin) + std::string("</Policy>").size();
  const auto reload_with = [&](const std::string& text, bool known) {
    std::ofstream(conf, std::ios::trunc) << text;
    ASSERT_TRUE(cupsd_.reload());
    for (int i = 0; i < 300; ++i) {
      std::error_code ec;
      if (platform::spooler::scheduler_has_policy("pellanor", ec) == known) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    FAIL() << "the scheduler did not read cupsd.conf again: " << cupsd_.log_tail();
  };
  reload_with(std::string(with_policy).erase(begin, end - begin), false);

  auto installed = run("hookport", {"-AP"});
  EXPECT_EQ(installed.code, 0) << installed.output;
  EXPECT_NE(installed.output.find("Warning: the CUPS scheduler has not read the policy \"pellanor\""),
            std::string::npos)
      << installed.output;
  auto waiting = printer("Office_Printer");
  EXPECT_TRUE(waiting->stopped);
  EXPECT_FALSE(waiting->accepting);
  EXPECT_TRUE(waiting->state_message.starts_with("Removed from the Pellanor port; the CUPS scheduler has not read"))
      << waiting->state_message;
  EXPECT_NE(waiting->state_message.find("service cups restart"), std::string::npos);
  EXPECT_NE(waiting->state_message.find((install_ / "hookport").string() + " -AP"), std::string::npos);

  auto refused = run("drvplacer", {"-AP", "Hall"});
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.output.find("(Hall: client-error-not-possible; the CUPS scheduler has not read the policy"),
            std::string::npos)
      << refused.output;
  EXPECT_NE(refused.output.find("restart it (\"service cups restart\"), then run this again"), std::string::npos);
  EXPECT_FALSE(printer("Hall"));  // not left on the port with the default policy

  reload_with(with_policy, true);
  ASSERT_EQ(run("hookport", {"-AP"}).code, 0);
  auto running = printer("Office_Printer");
  EXPECT_FALSE(running->stopped);
  EXPECT_EQ(running->op_policy, "pellanor");
  EXPECT_EQ(run("drvplacer", {"-AP", "Hall"}).code, 0);
}

}  // namespace
}  // namespace install_testing
