#pragma once

#include <cstdint>

namespace dravik::state {

// Bits of the main window's update flags; a set bit suppresses the named effect while program
// code changes controls, so that their change events do not re-enter the editing pipeline.
enum UpdateFlag : uint32_t {
    ufNoImageRebuild = 0x1,   // the pipeline skips rebuilding the image; controls only update their partners
    ufNoPresetSelect = 0x4,   // a change does not re-select the matching preset
    ufNoHistory = 0x8,        // no history entry and nothing stored in the per-folder memory
    ufAllUpdates = 0xFFFF,    // every editor and save-page update (the save page uses more bits of this range)
    ufLinking = 0x20000000,   // a track bar and its number field are being synchronised
    ufFrozen = 0x40000000,    // SetFlags and ClearFlag without ForceSet do nothing
};

// The update flags FlagsNoUpd with their one-level backup FlagsNoUpdBackup. The main window owns
// one instance; everything runs on the user-interface thread.
class UpdateFlags {
public:
    uint32_t FlagsNoUpd() const { return FFlagsNoUpd; }
    uint32_t FlagsNoUpdBackup() const { return FFlagsNoUpdBackup; }

    // Unless frozen (or ForceSet): backup := flags, then flags := flags | Value when Add, else Value.
    // The backup holds one level only; a second SetFlags before RestoreFlags overwrites it.
    void SetFlags(uint32_t Value, bool ForceSet = false, bool Add = false);
    // Unless frozen (or ForceSet): flags := flags & ~Value. The backup is left alone.
    void ClearFlag(uint32_t Value, bool ForceSet = false);
    // flags := backup, backup := 0. While frozen it does nothing unless ForceSet: it pairs with a
    // SetFlags that the freeze skipped, and must not thaw the flags behind the freezer's back
    // (a linked control changed during a load would otherwise re-enable every update).
    void RestoreFlags(bool ForceSet = false);
    // True when every bit of Value is set (so always true for 0).
    bool IsFlagsSet(uint32_t Value) const { return (FFlagsNoUpd & Value) == Value; }
    bool IsFrozen() const { return IsFlagsSet(ufFrozen); }

private:
    uint32_t FFlagsNoUpd = 0;
    uint32_t FFlagsNoUpdBackup = 0;
};

} // namespace dravik::state
