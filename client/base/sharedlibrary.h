#pragma once

// A system library that a feature loads when it is first used instead of the
// program linking it: every library linked in is loaded, relocated and searched
// by each symbol lookup before the first window can draw.

namespace vc {

// Fills a table of entry points from one library, opened privately (its symbols
// stay out of the program's own lookups) and kept for the life of the process.
// What is missing is said once on stderr by `complete()`.
class SharedLibrary {
public:
    explicit SharedLibrary(const char* file);

    // Sets `slot` to the entry point `name`, or null when there is none.
    template <class Fn> void take(Fn*& slot, const char* name) {
        slot = reinterpret_cast<Fn*>(entry(name));
    }
    // True when the library opened and every entry taken so far was found.
    bool complete() const;

private:
    void* entry(const char* name);

    const char* m_file;
    void* m_handle = nullptr;
    const char* m_missing = nullptr;
};

} // namespace vc
