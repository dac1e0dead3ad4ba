// The `printer` and `paper` settings, and the printer they name: the PC's own printer for a
// document, a host sink for the rest.
#include "platform/machine/configured_printer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/host/host_printer.h"
#include "platform/page_printer/page_printer.h"

namespace pc {
namespace {

TEST(ConfiguredPrinter, TheSettingsNameAPdfOrAPngDirectoryAndThePaper) {
  PcConfig config;
  EXPECT_EQ(config.paper, PaperKind::letter);
  apply_setting(config, "printer", " pdf: sheets.pdf ");
  EXPECT_EQ(config.printer, (PrinterBacking{PrinterBacking::Kind::pdf, "sheets.pdf"}));
  apply_setting(config, "printer", "png:pages");
  EXPECT_EQ(config.printer, (PrinterBacking{PrinterBacking::Kind::png, "pages"}));
  apply_setting(config, "paper", "A4");
  EXPECT_EQ(config.paper, PaperKind::a4);
  EXPECT_NE(dynamic_cast<PagePrinter*>(configured_printer({PrinterBacking::Kind::pdf, "x.pdf"}, PaperKind::a4).get()),
            nullptr);
  EXPECT_EQ(dynamic_cast<PagePrinter*>(configured_printer({PrinterBacking::Kind::file, "x.prn"}, PaperKind::a4).get()),
            nullptr);

  const struct {
    const char* setting;
    const char* value;
    const char* refusal;
  } refusals[] = {
      {"printer", "pdf:", "setting 'printer' wants a path after pdf:, not 'pdf:'"},
      {"printer", "png:  ", "setting 'printer' wants a directory after png:, not 'png:'"},
      {"printer", "ps:out.ps",
       "setting 'printer' is file:PATH, device:PATH, command:COMMAND, pdf:PATH or png:DIR, not 'ps:out.ps'"},
      {"printer", "PDF:out.pdf",
       "setting 'printer' is file:PATH, device:PATH, command:COMMAND, pdf:PATH or png:DIR, not 'PDF:out.pdf'"},
      {"paper", "legal", "setting 'paper' is one of letter, a4, not 'legal'"},
  };
  for (const auto& r : refusals) {
    try {
      apply_setting(config, r.setting, r.value);
      ADD_FAILURE() << r.value << " was taken";
    } catch (const ConfigError& e) {
      EXPECT_EQ(std::string(e.what()), r.refusal);
    }
  }
}

// The setting is taken apart once, into the backing, and the printer is made from that alone:
// the PC's own printer for a document, a host sink for the rest.
TEST(ConfiguredPrinter, EveryFormOfTheSettingIsOneBackingAndItsPrinter) {
  using Kind = PrinterBacking::Kind;
  const struct {
    const char* value;
    PrinterBacking backing;
    bool page_printer;
  } forms[] = {
      {"file: lpt1.prn", {Kind::file, "lpt1.prn"}, false},
      {"device:/dev/usb/lp0", {Kind::device, "/dev/usb/lp0"}, false},
      {"command:lp -o raw ", {Kind::command, "lp -o raw"}, false},
      {"pdf:out.pdf", {Kind::pdf, "out.pdf"}, true},
      {"png:sheets", {Kind::png, "sheets"}, true},
      {"file:a:b", {Kind::file, "a:b"}, false},  // only the first colon ends the kind
  };
  for (const auto& f : forms) {
    SCOPED_TRACE(f.value);
    PcConfig config;
    apply_setting(config, "printer", f.value);
    EXPECT_EQ(config.printer, f.backing);
    const std::unique_ptr<Printer> printer = configured_printer(config.printer, PaperKind::letter);
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(dynamic_cast<PagePrinter*>(printer.get()) != nullptr, f.page_printer);
    EXPECT_EQ(dynamic_cast<HostPrinter*>(printer.get()) != nullptr, !f.page_printer);
  }
}

}  // namespace
}  // namespace pc
