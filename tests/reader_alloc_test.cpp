// The block reader takes no memory from the heap: its buffers live on the
// stack. This program replaces the C library's allocation functions (and so
// operator new, which goes through them) with counting ones and reads a real
// record through read_212_block while they count.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "leadgrab.h"

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void __libc_free(void *block);
}

namespace {
bool counting = false;
long allocations = 0;

void count()
{
    if (counting)
        allocations++;
}
} // namespace

extern "C" void *malloc(size_t size)
{
    count();
    return __libc_malloc(size);
}

extern "C" void *calloc(size_t count_, size_t size)
{
    count();
    return __libc_calloc(count_, size);
}

extern "C" void *realloc(void *block, size_t size)
{
    count();
    return __libc_realloc(block, size);
}

extern "C" void free(void *block)
{
    __libc_free(block);
}

namespace {

// The allocations made while `work` runs.
template <class Work> long allocations_during(Work work)
{
    allocations = 0;
    counting = true;
    work();
    counting = false;
    return allocations;
}

TEST(ReaderAllocations, CountingSeesAnAllocation)
{
    // Without this the test below could pass with counting functions that are never called.
    EXPECT_EQ(allocations_during([] { delete new std::vector<double>(10); }), 2);
    EXPECT_EQ(allocations_during([] { free(malloc(1)); }), 1);
}

TEST(ReaderAllocations, NoneWhileAWholeRecordIsRead)
{
    const char *path = LEADGRAB_EXAMPLE_RECORD; // two leads, 21600 frames
    struct Block {
        int16_t leads;
        int32_t initial;
        int32_t count;
        int status;
    };
    // Even and odd starts, frames that are whole pairs and frames that are not, and a short read.
    const Block blocks[] = {{2, 0, 21600, READ_212_COMPLETE},  {1, 1, 43199, READ_212_COMPLETE},
                            {3, 5, 14000, READ_212_COMPLETE},  {12, 1, 3599, READ_212_COMPLETE},
                            {2, 21000, 1000, READ_212_OUTSIDE}};
    for (const Block &b : blocks) {
        SCOPED_TRACE(b.leads);
        FILE *stream = std::fopen(path, "rb");
        ASSERT_NE(stream, nullptr);
        // The stream gets its buffer now, so that whatever is counted is the reader's own.
        static char stream_buffer[BUFSIZ];
        ASSERT_EQ(setvbuf(stream, stream_buffer, _IOFBF, sizeof stream_buffer), 0);
        std::vector<double> out((size_t)b.leads * b.count, -9999);
        int status = READ_212_COMPLETE;
        EXPECT_EQ(allocations_during([&] { status = read_212_block(stream, b.leads, b.initial, b.count, out.data()); }),
                  0);
        std::fclose(stream);
        EXPECT_EQ(status, b.status);
        if (status == READ_212_COMPLETE)
            EXPECT_NE(out.back(), -9999);
    }
}

} // namespace
