// Text ids of the save-upload messages; each is looked up in the current language table.
// Constants; any thread.
#pragma once

namespace quillet::text_ids {

inline constexpr char kAddSaveFailed[] = "res_add_save_failed_text";
// The save check stopped the upload: the folder has no Level.sav.
inline constexpr char kSaveCheckNoLevel[] = "res_save_check_no_level";
inline constexpr char kZipFileFailed[] = "res_zip_file_failed";
// Heading of the places save detection looked at, and the mark of a place where nothing is.
inline constexpr char kSearchedPlaces[] = "res_searched_places";
inline constexpr char kSearchedPlaceMissing[] = "res_searched_place_missing";

}  // namespace quillet::text_ids
