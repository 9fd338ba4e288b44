// What fallible operations return, and every message text they can give.
#pragma once

// Null for success, else one of the static texts below: callers pass it up
// untouched, and the program shows it to the user as it stands.
typedef const char* emu_error_t;

// Messages. One constant per text, so that callers and tests compare pointers
// or strings without retyping them.
extern const char err_out_of_memory[];      // "Out of memory"
extern const char err_unsupported_mapper[]; // "Unsupported mapper"
extern const char err_no_prg_rom[];         // "Cartridge has no PRG ROM"
extern const char err_not_ines[];           // "Not an iNES file"
extern const char err_not_ips[];            // "Not an IPS patch file"
extern const char err_ips_past_end[];       // "IPS tried to patch past end of file"
extern const char err_corrupt_file[];       // "Corrupt file"
extern const char err_nothing_to_save[];    // "Nothing to save"
extern const char err_read_error[];         // "Read error"
extern const char err_unexpected_eof[];     // "Unexpected end-of-file"
extern const char err_past_end_of_file[];   // "Tried to go past end of file"
extern const char err_seek_error[];         // "Error seeking in file"
extern const char err_write_error[];        // "Couldn't write to file"
extern const char err_open_error[];         // "Couldn't open file"
extern const char err_open_write_error[];   // "Couldn't open file for writing"
extern const char err_read_from_file[];     // "Couldn't read from file"
extern const char err_seek_in_file[];       // "Couldn't seek in file"
extern const char err_wrong_file_type[];    // "File is wrong type"
extern const char err_past_end_of_blocks[]; // "Tried to go past end of blocks"
extern const char err_skip_past_end[];      // "Tried to skip past end of data"
extern const char err_not_a_movie[];        // "Not a movie file"
