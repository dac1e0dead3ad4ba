// The PC's own printer end to end: its bytes as a PDF read back with poppler's tools, as PNG
// pages, the font it draws with, the errors it reports, and its settings.
#include "platform/page_printer/page_printer.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/devices/cp437.h"
#include "platform/machine/config.h"
#include "platform/machine/host_machine.h"
#include "platform/page_printer/page_renderer.h"
#include "platform/processor/engines.h"
#include "tests/platform/page_printer/laid_out_text.h"
#include "tests/support/temp_dir.h"

namespace pc {
namespace {

std::string output_of(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// Prints the bytes (in test::bytes's notation) on a page printer and ends its work; returns what
// finish reported.
std::string print(PagePrinter::Output output, const std::string& target, const std::string& notation,
                  PaperKind paper = PaperKind::letter) {
  PagePrinter printer(output, target, paper);
  for (const char b : test::bytes(notation)) EXPECT_EQ(printer.write(static_cast<uint8_t>(b)), printer_status::READY);
  return printer.finish();
}

// pdftotext's text of the PDF, its lines without trailing blanks; sheets end with a form feed.
std::string pdf_text(const std::string& pdf) {
  const std::string text = output_of("pdftotext -layout '" + pdf + "' -");
  return std::regex_replace(text, std::regex(" +\n"), "\n");
}

TEST(PagePrinter, WritesAPdfWithAPageASheetInTheMonospaceFont) {
  const test::TempDir dir;
  const std::string pdf = dir.file("job.pdf");
  ASSERT_EQ(print(PagePrinter::Output::pdf, pdf,
                  "Kestrelwick{ESC}E bold{ESC}F plain{ESC}G twice{ESC}H{CR}{LF}{CR}{LF}{C9}{CD}{CD}{BB} {E0}{E1}{E2} "
                  "{9C}{CR}{LF}"
                  "    indented{FF}second sheet{ESC}4 italic{ESC}5{CR}{LF}"),
            "");
  EXPECT_EQ(pdf_text(pdf), "Kestrelwick bold plain twice\n\n╔══╗ αßΓ £\n    indented\n\fsecond sheet italic\n\f");
  const std::string info = output_of("pdfinfo '" + pdf + "'");
  EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +2\n"))) << info;
  EXPECT_NE(info.find("612 x 792 pts (letter)"), std::string::npos) << info;
  const std::string fonts = output_of("pdffonts '" + pdf + "'");
  EXPECT_NE(fonts.find("DejaVuSansMono "), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("DejaVuSansMono-Bold "), std::string::npos) << fonts;
}

// A character's cell: 1/10 inch (7.2 points) across from 1/4 inch in on letter, 1/6 inch (12
// points) a line; the glyphs fill their cells, so a word's box spans its cells.
TEST(PagePrinter, CharactersStandInTheirCellsOnThePage) {
  const test::TempDir dir;
  const std::string pdf = dir.file("cells.pdf");
  ASSERT_EQ(print(PagePrinter::Output::pdf, pdf, "ABCD      EFGH{CR}{LF}{SO}WIDE{CR}{LF}{SI}condensed{DC2}{CR}{LF}"),
            "");
  const std::string boxes = output_of("pdftotext -bbox '" + pdf + "' -");
  const std::regex word(
      R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">(\w+)</word>)re");
  std::map<std::string, std::array<double, 4>> box;
  for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it) {
    box[(*it)[5]] = {std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])};
  }
  const struct {
    const char* word;
    double left_pt, right_pt;
    int line;
  } cases[] = {
      {"ABCD", 18, 18 + 4 * 7.2, 0},
      {"EFGH", 18 + 10 * 7.2, 18 + 14 * 7.2, 0},
      {"WIDE", 18, 18 + 4 * 14.4, 1},
      {"condensed", 18, 18 + 9 * 4.2, 2},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(box.count(c.word), 1u) << c.word << "\n" << boxes;
    EXPECT_NEAR(box[c.word][0], c.left_pt, 0.8) << c.word;
    EXPECT_NEAR(box[c.word][2], c.right_pt, 0.8) << c.word;
    const double middle_pt = (box[c.word][1] + box[c.word][3]) / 2;  // inside its line
    EXPECT_GT(middle_pt, c.line * 12.0) << c.word;
    EXPECT_LT(middle_pt, c.line * 12.0 + 12) << c.word;
  }
}

TEST(PagePrinter, A4SheetsAndTheNoteOfUnknownCodesAfterTheLastSheet) {
  const test::TempDir dir;
  const std::string pdf = dir.file("a4.pdf");
  ASSERT_EQ(print(PagePrinter::Output::pdf, pdf, "one{ESC}q{FF}Two{VT}{CR}{LF}", PaperKind::a4), "");
  const std::string info = output_of("pdfinfo '" + pdf + "'");
  EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +3\n"))) << info;
  EXPECT_NE(info.find("595.276 x 841.89 pts (A4)"), std::string::npos) << info;
  // pdftotext guesses the columns of the A4 line's narrower margin a blank short: blanks collapsed.
  EXPECT_EQ(std::regex_replace(std::regex_replace(pdf_text(pdf), std::regex(" +"), " "), std::regex("\n "), "\n"),
            "one←q\n\fTwo♂\n\fCodes the printer did not understand, printed as their own characters:\n\n"
            "code bytes times first page\n"
            "ESC q 1B 71 1 1\n"
            "VT 0B 1 2\n\f");
}

// One grayscale PNG a sheet at 150 dots an inch, black on white; the directory is made when missing.
TEST(PagePrinter, WritesAPngASheet) {
  const test::TempDir dir;
  const std::string pages = dir.file("pages");
  ASSERT_EQ(print(PagePrinter::Output::png, pages, "{ESC}E{DB}{DB}{DB}{DB} Kestrelwick{ESC}F{FF}Sheet two"), "");
  ASSERT_TRUE(std::filesystem::exists(pages + "/page-0001.png"));
  ASSERT_TRUE(std::filesystem::exists(pages + "/page-0002.png"));
  EXPECT_FALSE(std::filesystem::exists(pages + "/page-0003.png"));
  std::ifstream file(pages + "/page-0001.png", std::ios::binary);
  std::string header(26, '\0');
  file.read(header.data(), 26);
  EXPECT_EQ(header.substr(24, 2), std::string("\x08\x00", 2));  // IHDR: 8 bits of gray a pixel
  cairo_surface_t* png = cairo_image_surface_create_from_png((pages + "/page-0001.png").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(png), 1275);
  EXPECT_EQ(cairo_image_surface_get_height(png), 1650);
  cairo_surface_flush(png);
  const auto pixel = [&](int x, int y) {
    const unsigned char* row = cairo_image_surface_get_data(png) + y * cairo_image_surface_get_stride(png);
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
  };
  // The full blocks fill their cells: the middle of the first (1/4 inch + 1/20 inch in, a
  // third of the line down) is black, the margin and the line below white.
  EXPECT_EQ(pixel(45, 8), 0x000000u);
  EXPECT_EQ(pixel(20, 8), 0xFFFFFFu);
  EXPECT_EQ(pixel(45, 40), 0xFFFFFFu);
  cairo_surface_destroy(png);
}

// Box-drawing and block characters fill their cells, so that a box's sides join across cells and
// lines and nothing reaches into the next line: a double-lined box of three lines, then an upper
// half block. Points are measured from the sheet's top left; the first cell starts 18 points in.
TEST(PagePrinter, BoxAndBlockCharactersJoinAcrossCellsAndLines) {
  const test::TempDir dir;
  const std::string pages = dir.file("pages");
  ASSERT_EQ(print(PagePrinter::Output::png, pages, "{C9}{CD}{BB}{CR}{LF}{BA} {BA}{CR}{LF}{C8}{CD}{BC}{CR}{LF}{DF}"),
            "");
  cairo_surface_t* png = cairo_image_surface_create_from_png((pages + "/page-0001.png").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  cairo_surface_flush(png);
  const auto inked = [&](double x_pt, double y_pt) {
    const int x = static_cast<int>(x_pt * PNG_DOTS_AN_INCH / 72), y = static_cast<int>(y_pt * PNG_DOTS_AN_INCH / 72);
    const unsigned char* row = cairo_image_surface_get_data(png) + y * cairo_image_surface_get_stride(png);
    return (reinterpret_cast<const uint32_t*>(row)[x] & 0xFF) < 0x80;
  };
  const double cell = 7.2, left = 18, line = 12, gap = 1.5;
  const double outer_left = left + cell / 2 - gap, outer_top = line / 2 - gap;
  std::string gaps;
  // The left side's outer stroke, from the top's outer stroke down through three lines.
  for (double y = outer_top + 0.2; y < 2 * line + line / 2 + gap - 0.2; y += 0.25)
    if (!inked(outer_left, y)) gaps += " left side at " + std::to_string(y);
  // The top's outer stroke, across the three cells.
  for (double x = outer_left + 0.2; x < left + 2.5 * cell + gap - 0.2; x += 0.25)
    if (!inked(x, outer_top)) gaps += " top at " + std::to_string(x);
  EXPECT_EQ(gaps, "");
  EXPECT_FALSE(inked(left + 1.5 * cell, line * 1.5));        // inside the box
  EXPECT_TRUE(inked(left + cell / 2, 3 * line + line / 4));  // the upper half block
  EXPECT_FALSE(inked(left + cell / 2, 3 * line + line * 0.75));
  EXPECT_FALSE(inked(left + cell / 2, 4 * line + 1));  // nothing reaches the line below
  cairo_surface_destroy(png);
}

TEST(PagePrinter, AFailureToWriteTheDocumentIsThePrintersError) {
  const test::TempDir dir;
  std::ofstream(dir.file("plain-file")) << "x";
  const struct {
    PagePrinter::Output output;
    std::string target;
    std::string error;
  } cases[] = {
      {PagePrinter::Output::pdf, dir.file("missing/job.pdf"),
       "printer error on LPT1 (pdf:" + dir.file("missing/job.pdf") + "): cannot open it: No such file or directory"},
      {PagePrinter::Output::pdf, "/dev/full",
       "printer error on LPT1 (pdf:/dev/full): cannot write it: No space left on device"},
      {PagePrinter::Output::png, dir.file("plain-file"),
       "printer error on LPT1 (png:" + dir.file("plain-file") + "): it is not a directory"},
      {PagePrinter::Output::png, dir.file("missing/pages"),
       "printer error on LPT1 (png:" + dir.file("missing/pages") +
           "): cannot make the directory: No such file or directory"},
  };
  for (const auto& c : cases) {
    PagePrinter printer(c.output, c.target, PaperKind::letter);
    printer.write('x');
    EXPECT_EQ(printer.finish(), c.error);
    EXPECT_EQ(printer.finish(), c.error);  // asked again, the same answer and no second try
  }
  // A printer that was sent nothing writes nothing.
  EXPECT_EQ(print(PagePrinter::Output::pdf, dir.file("nothing.pdf"), ""), "");
  EXPECT_FALSE(std::filesystem::exists(dir.file("nothing.pdf")));
}

// Every character of the PC's set has a glyph of its own in the printer's font.
TEST(PagePrinter, TheFontHasAGlyphForEveryCharacterOfThePcSet) {
  ASSERT_EQ(printer_font_problem(), "");
  cairo_font_face_t* face = cairo_toy_font_face_create(PRINTER_FONT, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_matrix_t size, identity;
  cairo_matrix_init_scale(&size, 12, 12);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_scaled_font_t* font = cairo_scaled_font_create(face, &size, &identity, options);
  std::string missing;
  for (int code = 1; code < 256; ++code) {
    char utf8[4];
    const size_t n = encode_utf8(cp437_to_unicode(static_cast<uint8_t>(code)), utf8);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    cairo_scaled_font_text_to_glyphs(font, 0, 0, utf8, static_cast<int>(n), &glyphs, &count, nullptr, nullptr, nullptr);
    if (count != 1 || glyphs[0].index == 0) missing += " " + std::to_string(code);
    cairo_glyph_free(glyphs);
  }
  EXPECT_EQ(missing, "");
  cairo_scaled_font_destroy(font);
  cairo_font_options_destroy(options);
  cairo_font_face_destroy(face);
}

// The host PC of a configuration with pdf:PATH and A4 prints through INT 17h onto A4 sheets.
TEST(PagePrinter, TheHostPcPrintsOnTheConfiguredPrinterAndPaper) {
  const test::TempDir dir;
  PcConfig config;
  config.frontend = FrontendKind::none;
  apply_setting(config, "printer", "pdf:" + dir.file("lpt1.pdf"));
  apply_setting(config, "paper", "a4");
  apply_setting(config, "hard_disk_1", "none");
  Machine machine = host_machine(config, std::nullopt).machine;
  machine.processor.engine = interpreter_engine();
  Pc pc(std::move(machine));
  pc.run(
      [](Pc& pc, const Arguments&) {
        for (const char c : std::string("Sent through INT 17h\r\n")) {
          Regs r = pc.program_regs();
          r.set_ah(0x00);
          r.set_al(static_cast<uint8_t>(c));
          r.dx = 0;
          pc.interrupt(0x17, r);
          EXPECT_EQ(r.ah(), printer_status::READY);
        }
        return 0;
      },
      {"TEST"}, {});
  EXPECT_EQ(pc.printer().finish(), "");
  EXPECT_EQ(pdf_text(dir.file("lpt1.pdf")), "Sent through INT 17h\n\f");
  EXPECT_NE(output_of("pdfinfo '" + dir.file("lpt1.pdf") + "'").find("(A4)"), std::string::npos);
}

}  // namespace
}  // namespace pc
