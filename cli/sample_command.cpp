#include "cli/commands.h"

#include "cli/terminal.h"
#include "cmdline/decimal_option.h"
#include "output/quoted_input.h"
#include "producer/demo_city.h"
#include "producer/set_switch.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr std::int64_t kSampleDefaultRecords = 200000;
constexpr std::int64_t kSampleMaxRecords = 20000000;

struct TSampleOptions {
    std::string Out;
    std::int64_t Records = kSampleDefaultRecords;
    std::uint64_t Seed = 1;
};

int RunSample(const TSampleOptions& o) {
    const TDirectoryImage image = MakeDemoCity(o.Records, o.Seed);
    SaveDirectoryImage(o.Out, image);
    Say(std::to_string(image.Records.size()) + " records, " + std::to_string(image.Streets.size()) +
        " streets, " + std::to_string(image.Names.size()) + " bytes of names written to " +
        EscapedText(o.Out));
    return 0;
}

}  // namespace

void AddSampleCommand(CLI::App& app, TRunCommand& run) {
    auto options = std::make_shared<TSampleOptions>();
    TSampleOptions& o = *options;
    CLI::App* sample =
        app.add_subcommand("sample", "Write a deterministic demo directory of the city of Granitsk");
    sample->add_option("--out", o.Out, "Folder to write the five data files into")->required();
    DecimalInRange(
        sample->add_option("--records", o.Records, "Number of directory lines")->capture_default_str(),
        std::int64_t{0}, kSampleMaxRecords);
    DecimalOnly(sample->add_option("--seed", o.Seed, "Seed: the same records and seed give the same bytes")
                    ->capture_default_str());
    sample->callback([options, &run] { run = [options] { return RunSample(*options); }; });
}
