#include "io/emu_error.h"

const char err_out_of_memory[] = "Out of memory";
const char err_unsupported_mapper[] = "Unsupported mapper";
const char err_no_prg_rom[] = "Cartridge has no PRG ROM";
const char err_not_ines[] = "Not an iNES file";
const char err_not_ips[] = "Not an IPS patch file";
const char err_ips_past_end[] = "IPS tried to patch past end of file";
const char err_corrupt_file[] = "Corrupt file";
const char err_nothing_to_save[] = "Nothing to save";
const char err_read_error[] = "Read error";
const char err_unexpected_eof[] = "Unexpected end-of-file";
const char err_past_end_of_file[] = "Tried to go past end of file";
const char err_seek_error[] = "Error seeking in file";
const char err_write_error[] = "Couldn't write to file";
const char err_open_error[] = "Couldn't open file";
const char err_open_write_error[] = "Couldn't open file for writing";
const char err_read_from_file[] = "Couldn't read from file";
const char err_seek_in_file[] = "Couldn't seek in file";
const char err_wrong_file_type[] = "File is wrong type";
const char err_past_end_of_blocks[] = "Tried to go past end of blocks";
const char err_skip_past_end[] = "Tried to skip past end of data";
const char err_not_a_movie[] = "Not a movie file";
