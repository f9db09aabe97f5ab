#include "dump_case.h"

#include "run_dump.h"

namespace {

// Each difference is named with the command that was run, and a difference
// in the output with how the run ended too, so that a run that printed
// nothing says what it was and what became of it.
void expect_whole_output(const DumpRun& run, const std::string& expected)
{
    EXPECT_EQ(run.output, expected) << "ran: " << run.command << "\nstatus: " << run.status << "\nstandard error ("
                                    << run.errors.size() << " bytes):\n"
                                    << run.errors;
    EXPECT_EQ(run.errors, "") << "ran: " << run.command;
    EXPECT_EQ(run.status, 0) << "ran: " << run.command;
}

} // namespace

TEST_P(ObjectDump, PrintsExactlyThisAndSucceeds)
{
    expect_whole_output(run_object_dump(GetParam().file), "OBJ parse [20100314]\n" + GetParam().expected);
}

TEST_P(ModelDump, PrintsExactlyThisAndSucceeds)
{
    expect_whole_output(run_model_dump(GetParam().file), "OGF parse [20100314]\n" + GetParam().expected);
}
