/*
 * Checks the command-line reader through an invented program, kvx, which has one option and takes
 * one argument. The fixture builds its spec, runs the reader on string streams and hands back
 * status, arguments and both texts together. A counter in the fixture shows whether the option
 * really ran, which matters as much as the status, since help, version and errors must all end
 * without running it.
 */
#include "core/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace kv {
namespace {

// What one call left behind. An empty status means that the program is to go on, which differs
// from status 0.
struct Outcome {
  std::optional<int> status;
  std::vector<std::string> positional;
  std::string out, err;
};

// A program with one option of its own that records that it ran.
struct CommandLineTest : ::testing::Test {
  // The option's lambda captures the fixture, so its runs are counted in init_runs however often
  // the spec is rebuilt. It returns 1 so that its status cannot be taken for the 0 of help or the
  // 2 of a refusal.
  CommandLineSpec spec() {
    CommandLineSpec s;
    s.program = "kvx";
    s.usage = "kvx [OPCION] [ARCHIVO]";
    s.about = "Hace algo.";
    s.max_arguments = 1;
    s.options = {{"--init", "crea el archivo", [this](std::ostream& out, std::ostream&) {
                    ++init_runs;
                    out << "hecho\n";
                    return 1;
                  }}};
    s.environment = "  KV_SOUND  salida";
    return s;
  }
  // Streams and spec are new for each call, but init_runs adds up over all the calls of a test.
  Outcome read(std::vector<std::string> args) {
    Outcome o;
    std::ostringstream out, err;
    o.status = read_command_line(spec(), args, o.positional, out, err);
    o.out = out.str();
    o.err = err.str();
    return o;
  }
  int init_runs = 0;
};

TEST_F(CommandLineTest, NoOptionsRunsTheProgramWithItsArguments) {
  for (const auto& [args, expected] :
       std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>>{
           {{}, {}},
           {{"AYUDA.TXT"}, {"AYUDA.TXT"}},
           {{"-"}, {"-"}},  // a lone dash is a name
           {{"--", "--help"}, {"--help"}},
           {{"--", "-x"}, {"-x"}},
       }) {
    const Outcome o = read(args);
    EXPECT_FALSE(o.status.has_value()) << args.size();
    EXPECT_EQ(o.positional, expected);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
  }
  EXPECT_EQ(init_runs, 0);
}

TEST_F(CommandLineTest, HelpSaysWhatTheProgramDoesAndEndsWithZero) {
  for (const char* flag : {"--help", "-h"}) {
    const Outcome o = read({flag});
    ASSERT_EQ(o.status, 0) << flag;
    // rfind with position 0 matches only at the start, so the usage must open the text.
    EXPECT_EQ(o.out.rfind("Uso: kvx [OPCION] [ARCHIVO]\nHace algo.\n", 0), 0u) << o.out;
    EXPECT_NE(o.out.find("  --init        crea el archivo\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\nOpciones:\n  --help, -h    muestra esta ayuda y termina\n"
                         "  --version     muestra la versi\u00f3n y termina\n"
                         "  --init        crea el archivo\n\nVariables de entorno:"),
              std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("Variables de entorno:\n  KV_SOUND  salida\n"), std::string::npos);
    EXPECT_EQ(o.err, "");
  }
  EXPECT_EQ(init_runs, 0);
}

TEST_F(CommandLineTest, VersionIsTheBuildsAndEndsWithZero) {
  const Outcome o = read({"--version"});
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "kvx " + std::string(suite_version()) + "\n");
  EXPECT_FALSE(suite_version().empty());
}

// Help wins wherever it stands: asking for it never runs anything.
TEST_F(CommandLineTest, HelpAndVersionComeBeforeTheOptionsOfTheProgram) {
  // Status 0 shows that --init did not run, as it would have given 1.
  EXPECT_EQ(read({"--init", "--help"}).status, 0);
  EXPECT_EQ(read({"ARCHIVO", "--version"}).status, 0);
  // Help is checked before version, so it wins even when it stands second.
  EXPECT_EQ(read({"--version", "--help"}).out.rfind("Uso: ", 0), 0u);
  EXPECT_EQ(init_runs, 0);
}

TEST_F(CommandLineTest, AnOptionOfTheProgramRunsAndGivesTheStatus) {
  const Outcome o = read({"--init"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "hecho\n");
  EXPECT_EQ(init_runs, 1);
}

TEST_F(CommandLineTest, AnOptionTakesTheValueAfterItUnlessItIsAnotherOption) {
  // The spec below keeps a pointer to value and its lambda refers to both strings, so they are
  // declared ahead of it and outlive every call.
  std::string value, ran_with;
  CommandLineSpec with_value = spec();
  with_value.options.push_back({"--run", "corre MINUTOS",
                                [&](std::ostream&, std::ostream&) {
                                  ran_with = value;
                                  return 0;
                                },
                                "[MINUTOS]", &value});
  const auto status_of = [&](const std::vector<std::string>& args) {
    std::vector<std::string> positional;
    std::ostringstream out, err;
    // The reader writes value only when an argument follows the option. Without this reset, the
    // "2" of one case would still be there in a later one that gives no value.
    value.clear();
    // Stays in place when the option never runs, which tells that apart from a run with an empty
    // value.
    ran_with = "(not run)";
    return read_command_line(with_value, args, positional, out, err);
  };
  const struct {
    std::vector<std::string> args;
    int status;
    std::string value;
  } cases[] = {
      {{"--run"}, 0, ""},
      {{"--run", "2"}, 0, "2"},
      {{"--run", "2", "FILE"}, 0, "2"},   // the program's own argument, as before
      {{"--run", "--", "2"}, 0, ""},      // after "--" it is an argument
      {{"--run", "-3"}, 2, "(not run)"},  // an unknown option, not a value
  };
  for (const auto& c : cases) {
    EXPECT_EQ(status_of(c.args), std::optional<int>(c.status)) << c.args.back();
    EXPECT_EQ(ran_with, c.value) << c.args.back();
  }
  // Too many: the value the option took does not count as one.
  EXPECT_EQ(status_of({"--run", "2", "A", "B"}), std::optional<int>(2));
  // "--run [MINUTOS]" is longer than the name column, so its summary follows after two spaces
  // instead of lining up.
  EXPECT_NE(command_line_help(with_value).find("  --run [MINUTOS]  corre MINUTOS\n"),
            std::string::npos)
      << command_line_help(with_value);
}

TEST_F(CommandLineTest, WhatIsNotUnderstoodIsOneLineAndTheUsageWithTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string first_line;
  };
  // The last case names a valid option, yet its two arguments exceed the limit of one; the count
  // is checked before the option runs, so init_runs stays 0.
  for (const auto& c : std::vector<Case>{
           {{"--bogus"}, "kvx: opci\u00f3n desconocida: --bogus"},
           {{"-x", "ARCHIVO"}, "kvx: opci\u00f3n desconocida: -x"},
           {{"--init=yes"}, "kvx: opci\u00f3n desconocida: --init=yes"},
           {{"--HELP"}, "kvx: opci\u00f3n desconocida: --HELP"},
           {{"UNO", "DOS"}, "kvx: argumento de m\u00e1s: DOS"},
           {{"--init", "UNO", "DOS"}, "kvx: argumento de m\u00e1s: DOS"},
       }) {
    const Outcome o = read(c.args);
    EXPECT_EQ(o.status, 2) << c.first_line;
    EXPECT_EQ(o.out, "");
    // The whole text is compared, so any further line on err fails the test.
    EXPECT_EQ(o.err,
              c.first_line + "\nUso: kvx [OPCION] [ARCHIVO]\n'kvx --help' muestra la ayuda.\n");
  }
  EXPECT_EQ(init_runs, 0);
}

}  // namespace
}  // namespace kv
