// one_base_version OBJECT
//
// Rewrites a 32-bit ELF shared object, linked by GNU ld with one named
// version node, so that its one version definition is the base: the node's
// definition goes, the symbols it held move to the base (global) version,
// and the absolute symbol that ld made for the node's name leaves .dynsym,
// whose SysV hash table is then rebuilt. Either byte order; an object with a
// GNU hash table is refused, since nothing here rebuilds one.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The whole object is read into memory, edited in place and written back to the same path once
// every step has succeeded. Tables shrink within the room they already had, so no section moves
// and no address changes. The steps share the section list read at the start, and the hash table
// comes last because it is built from the compacted symbols.
const uint32_t SHT_RELA = 4, SHT_HASH = 5, SHT_DYNAMIC = 6, SHT_REL = 9, SHT_DYNSYM = 11;
const uint32_t SHT_GNU_HASH = 0x6ffffff6, SHT_GNU_VERDEF = 0x6ffffffd, SHT_GNU_VERSYM = 0x6fffffff;
const uint32_t DT_NULL = 0, DT_VERDEFNUM = 0x6ffffffd;
const uint16_t SHN_ABS = 0xfff1, VER_FLG_BASE = 1, VER_NDX_GLOBAL = 1;

// Offsets here are file offsets, not load addresses. The byte order must be set before the first
// multi-byte get or put.
struct Object {
    std::vector<unsigned char> bytes;
    bool big_endian = false;

    void need(size_t offset, size_t size) const
    {
        // Subtracting, rather than adding offset and size, avoids wraparound: in 100 bytes, offset
        // 98 with size 4 fails because 4 > 2.
        if (offset > bytes.size() || size > bytes.size() - offset)
            throw std::runtime_error("truncated object");
    }
    uint32_t get(size_t offset, int size) const
    {
        need(offset, size);
        uint32_t value = 0;
        for (int i = 0; i < size; i++) {
            // Bytes are taken most significant first, so 12 34 gives 0x1234 when big-endian and
            // 0x3412 otherwise.
            int k = big_endian ? i : size - 1 - i;
            value = value << 8 | bytes[offset + k];
        }
        return value;
    }
    void put(size_t offset, int size, uint32_t value)
    {
        need(offset, size);
        for (int i = 0; i < size; i++) {
            int k = big_endian ? size - 1 - i : i;
            bytes[offset + k] = (unsigned char)(value >> (8 * i));
        }
    }
    uint16_t half(size_t offset) const { return (uint16_t)get(offset, 2); }
    uint32_t word(size_t offset) const { return get(offset, 4); }
    std::string text(size_t offset) const
    {
        need(offset, 1);
        size_t end = offset;
        // A string with no terminator ends at the end of the file.
        while (end < bytes.size() && bytes[end] != 0)
            end++;
        return std::string(bytes.begin() + (long)offset, bytes.begin() + (long)end);
    }
};

// A section header: where it lies in the file, and where its fields are.
struct Section {
    size_t header;
    // These are copies of the header's fields, so a changed size must also be put back through
    // `header`.
    uint32_t type, offset, size, link, info, entsize;
};

// The SysV hash, which must match the dynamic loader's or lookups miss. The top four bits are
// folded back each turn, keeping the result within 28 bits; "ab" gives 0x61 * 16 + 0x62 = 0x672.
uint32_t elf_hash(const std::string &name)
{
    uint32_t h = 0;
    for (unsigned char c : name) {
        h = (h << 4) + c;
        uint32_t g = h & 0xf0000000u;
        h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

void fail(const std::string &why)
{
    throw std::runtime_error(why);
}

void leave_base_version(Object &elf)
{
    const std::vector<unsigned char> &b = elf.bytes;
    // The ELF32 header is 52 bytes, so the plain indexing of b below stays inside the file.
    elf.need(0, 52);
    if (std::memcmp(b.data(), "\177ELF", 4) != 0 || b[4] != 1)
        fail("not a 32-bit ELF object");
    elf.big_endian = b[5] == 2;

    uint32_t shoff = elf.word(32);
    uint16_t shentsize = elf.half(46), shnum = elf.half(48);
    std::vector<Section> sections;
    for (uint16_t i = 0; i < shnum; i++) {
        size_t h = shoff + (size_t)i * shentsize;
        sections.push_back({h, elf.word(h + 4), elf.word(h + 16), elf.word(h + 20), elf.word(h + 24),
                            elf.word(h + 28), elf.word(h + 36)});
    }
    // Returns a reference into `sections`, which must therefore not grow from here on.
    auto only = [&](uint32_t type) -> Section & {
        Section *found = nullptr;
        for (Section &s : sections)
            if (s.type == type) {
                if (found)
                    fail("more than one section of type " + std::to_string(type));
                found = &s;
            }
        if (!found)
            fail("no section of type " + std::to_string(type));
        return *found;
    };
    for (const Section &s : sections)
        if (s.type == SHT_GNU_HASH)
            fail("a GNU hash table: link with --hash-style=sysv");

    Section &dynsym = only(SHT_DYNSYM), &versym = only(SHT_GNU_VERSYM), &verdef = only(SHT_GNU_VERDEF);
    Section &hash = only(SHT_HASH), &dynamic = only(SHT_DYNAMIC);
    uint32_t dynstr = sections.at(dynsym.link).offset;
    uint32_t dynsym_index = (uint32_t)(&dynsym - sections.data());

    // The definitions: the base (index 1), then the node (index 2), nothing more.
    uint32_t base = verdef.offset, node = base + elf.word(base + 16);
    // All of this is checked before the first edit: two definitions, the first flagged as base
    // with index 1, the second with index 2 and no successor.
    if (verdef.info != 2 || elf.half(base + 2) != VER_FLG_BASE || elf.half(base + 4) != 1 ||
        elf.half(node + 4) != 2 || elf.word(node + 16) != 0)
        fail("expected a base version definition and one named node");
    std::string node_name = elf.text(dynstr + elf.word(node + elf.word(node + 12)));

    uint32_t count = dynsym.size / 16;
    // Zero can mean "not found" because symbol 0 is the reserved null symbol.
    uint32_t removed = 0;
    for (uint32_t i = 1; i < count; i++) {
        size_t sym = dynsym.offset + 16 * i;
        // The name alone is not enough: the symbol must also be absolute and carry the node's
        // version index.
        if (elf.half(sym + 14) == SHN_ABS && elf.half(versym.offset + 2 * i) == 2 &&
            elf.text(dynstr + elf.word(sym)) == node_name)
            removed = i;
    }
    if (removed == 0)
        fail("no symbol for the version node " + node_name);

    // Relocations name symbols by index: those past the removed one move down.
    for (const Section &s : sections) {
        // Relocations linked to another symbol table keep their indices.
        if ((s.type != SHT_REL && s.type != SHT_RELA) || s.link != dynsym_index)
            continue;
        for (uint32_t r = 0; r + s.entsize <= s.size; r += s.entsize) {
            size_t info = s.offset + r + 4;
            // The info word holds the symbol in its upper 24 bits and the type in the low 8. With
            // symbol 5 removed, 0x0701 becomes 0x0601.
            uint32_t symbol = elf.word(info) >> 8, type = elf.word(info) & 0xff;
            if (symbol == removed)
                fail("a relocation uses the version node's symbol");
            if (symbol > removed)
                elf.put(info, 4, (symbol - 1) << 8 | type);
        }
    }

    // Drop the symbol and its version entry; the node's symbols become global.
    auto drop = [&](Section &s, uint32_t entry_size) {
        // With 10 entries and number 4 removed, the 5 after it slide down and the last slot is
        // zeroed. Both calls need the old count, so it is lowered only after them.
        unsigned char *entry = elf.bytes.data() + s.offset + entry_size * removed;
        std::memmove(entry, entry + entry_size, entry_size * (count - removed - 1));
        std::memset(elf.bytes.data() + s.offset + entry_size * (count - 1), 0, entry_size);
        s.size -= entry_size;
        elf.put(s.header + 20, 4, s.size);
    };
    drop(dynsym, 16);
    drop(versym, 2);
    count--;
    for (uint32_t i = 0; i < count; i++)
        if (elf.half(versym.offset + 2 * i) == 2)
            elf.put(versym.offset + 2 * i, 2, VER_NDX_GLOBAL);

    // Keep the base definition alone.
    uint32_t base_end = base + elf.word(base + 12) + 8; // its one auxiliary entry follows it
    // A zero next-offset ends the list of definitions at the base.
    elf.put(base + 16, 4, 0);
    std::memset(elf.bytes.data() + base_end, 0, verdef.offset + verdef.size - base_end);
    elf.put(verdef.header + 20, 4, base_end - verdef.offset);
    elf.put(verdef.header + 28, 4, 1);
    bool counted = false;
    // The loader takes the number of definitions from this dynamic entry, so the section header's
    // count alone would not do.
    for (uint32_t d = dynamic.offset; d + 8 <= dynamic.offset + dynamic.size; d += 8) {
        if (elf.word(d) == DT_NULL)
            break;
        if (elf.word(d) == DT_VERDEFNUM) {
            elf.put(d + 4, 4, 1);
            counted = true;
        }
    }
    if (!counted)
        fail("no DT_VERDEFNUM");

    // The hash table anew, with the same buckets, over the remaining symbols.
    uint32_t nbucket = elf.word(hash.offset);
    std::vector<uint32_t> buckets(nbucket, 0), chains(count, 0);
    for (uint32_t i = 1; i < count; i++) {
        uint32_t h = elf_hash(elf.text(dynstr + elf.word(dynsym.offset + 16 * i))) % nbucket;
        // Each symbol goes to the head of its bucket's chain, and 0 ends a chain. If 3 and then 7
        // share a bucket, the bucket holds 7, chains[7] is 3 and chains[3] is 0.
        chains[i] = buckets[h];
        buckets[h] = i;
    }
    std::memset(elf.bytes.data() + hash.offset, 0, hash.size);
    elf.put(hash.offset, 4, nbucket);
    elf.put(hash.offset + 4, 4, count);
    for (uint32_t i = 0; i < nbucket; i++)
        elf.put(hash.offset + 8 + 4 * i, 4, buckets[i]);
    for (uint32_t i = 0; i < count; i++)
        elf.put(hash.offset + 8 + 4 * (nbucket + i), 4, chains[i]);
    // Two count words, then buckets, then chains: 3 buckets and 9 symbols take 4 * 14 = 56 bytes.
    elf.put(hash.header + 20, 4, 4 * (2 + nbucket + count));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: one_base_version OBJECT\n");
        return 2;
    }
    try {
        Object elf;
        {
            // The inner scope closes the input before the same path is opened for writing.
            std::ifstream in(argv[1], std::ios::binary);
            if (!in)
                fail("cannot read");
            elf.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        leave_base_version(elf);
        // Opening truncates the file, so it comes after the rewrite: an object that is refused
        // stays as it was.
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(elf.bytes.data()), (std::streamsize)elf.bytes.size());
        if (!out)
            fail("cannot write");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "one_base_version: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
