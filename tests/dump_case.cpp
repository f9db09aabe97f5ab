#include "dump_case.h"

#include "run_dump.h"

TEST_P(ObjectDump, PrintsExactlyThisAndSucceeds)
{
    DumpRun run = run_object_dump(GetParam().file);
    EXPECT_EQ(run.output, "OBJ parse [20100314]\n" + GetParam().expected);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, 0);
}

TEST_P(ModelDump, PrintsExactlyThisAndSucceeds)
{
    DumpRun run = run_model_dump(GetParam().file);
    EXPECT_EQ(run.output, "OGF parse [20100314]\n" + GetParam().expected);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, 0);
}
