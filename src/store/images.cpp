/*
 * Keeps pictures as a row in the images table plus two PNG files, the original and the one shown.
 * A new picture starts with both files alike; setting strokes draws them on the original again and
 * replaces the shown file, so marks never pile up. The changes made here end in write_image, which
 * upserts the row and stamps it with a fresh rev inside a transaction its caller has opened.
 * images_since then hands rows out by that rev. Trashing sets a flag and leaves the row and its
 * files in place.
 */
#include "analysis/splitting.h"
#include "records/records_json.h"
#include "records/uuid.h"
#include "store/sqlite.h"
#include "store/statement_rows.h"
#include "store/store.h"
#include "store/store_files.h"

#include <cmath>

namespace tesmora::store {

namespace fs = std::filesystem;

namespace {

// image_from_row reads these by position, so a change of order or number here must be made there
// too.
#define IMAGE_COLUMNS "id,note_id,created,modified,deleted,strokes,words"

// A second write of the same id leaves `created` as first stored. Updating in place also keeps the
// rowid, which the live lists use to order pictures of equal creation time. The rev is not set
// here but by a second statement in write_image.
constexpr const char* upsert_image_sql =
    "INSERT INTO images(id,note_id,created,modified,deleted,strokes,words) VALUES(?1,?2,?3,?4,?5,?6,?7)\n"
    "             ON CONFLICT(id) DO UPDATE SET note_id=excluded.note_id, modified=excluded.modified,\n"
    "               deleted=excluded.deleted, strokes=excluded.strokes, words=excluded.words";

Error invalid_image_id()
{
    return Error("invalid image id");
}

// Numbers that are not finite have no JSON form and no meaning on a picture: such points are
// dropped, and a stroke whose width is not finite is dropped whole. The displayed picture is drawn
// from the same cleaned list that is stored, so every device redraws it alike.
std::vector<records::Stroke> finite_strokes(std::vector<records::Stroke> strokes)
{
    std::erase_if(strokes, [](const records::Stroke& s) { return !std::isfinite(s.width); });
    for (auto& stroke : strokes) {
        // A stroke that loses all its points this way stays in the list, empty.
        std::erase_if(stroke.points,
                      [](const auto& p) { return !std::isfinite(p.first) || !std::isfinite(p.second); });
    }
    return strokes;
}

// A column that does not parse counts as empty instead of failing the row, so one unreadable list
// of strokes or words does not take the picture, or a whole listing, down with it.
template <typename T> T column_or_default(Result<T> parsed)
{
    return parsed ? std::move(*parsed) : T{};
}

// Reads the seven IMAGE_COLUMNS starting at column `first`. A column that cannot be read fails the
// row, unlike a strokes or words text that is read but does not parse.
Result<records::ImageInfo> image_from_row(const Statement& row, int first)
{
    records::ImageInfo info;
    auto id = row.text(first);
    if (!id) return fail(id.error());
    info.id = std::move(*id);
    auto note_id = row.text(first + 1);
    if (!note_id) return fail(note_id.error());
    info.note_id = std::move(*note_id);
    auto created = row.integer(first + 2);
    if (!created) return fail(created.error());
    info.created = *created;
    auto modified = row.integer(first + 3);
    if (!modified) return fail(modified.error());
    info.modified = *modified;
    auto deleted = row.integer(first + 4);
    if (!deleted) return fail(deleted.error());
    info.deleted = *deleted != 0;
    auto strokes = row.text_view(first + 5);
    if (!strokes) return fail(strokes.error());
    // An empty list is recognised by its text and skips the parser; the field then keeps its
    // default.
    if (*strokes != "[]") info.strokes = column_or_default(records::parse_strokes_column(*strokes));
    auto words = row.text_view(first + 6);
    if (!words) return fail(words.error());
    if (*words != "[]") info.words = column_or_default(records::parse_words_column(*words));
    return info;
}

// For statements that select IMAGE_COLUMNS and nothing before them.
Result<std::vector<records::ImageInfo>> all_images(Statement& stmt)
{
    return rows_of(stmt, [](const Statement& row) { return image_from_row(row, 0); });
}

// Only neighbours repeat-free: the same word further on stays.
std::vector<std::string> clean_words(const std::vector<std::string>& words)
{
    // Normalizing comes first, so that words which become equal through it are joined too: a, a,
    // b, a ends as a, b, a.
    std::vector<std::string> out = analysis::normalize_image_words(words);
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

} // namespace

// The picture as displayed, strokes included. The id becomes part of a file name, so it is checked
// before any path is built from it.
Result<fs::path> Store::image_path(std::string_view id) const
{
    if (!records::is_uuid_text(id)) return fail(invalid_image_id());
    return dir_ / "images" / (std::string(id) + ".png");
}

// The picture without strokes. Redrawing reads this file and does not write it.
Result<fs::path> Store::original_image_path(std::string_view id) const
{
    if (!records::is_uuid_text(id)) return fail(invalid_image_id());
    return dir_ / "images" / (std::string(id) + ".orig.png");
}

// Converts before anything else happens, so bytes that `to_png` refuses leave neither a file nor a
// row behind.
Result<records::ImageInfo> Store::add_image(std::string_view note_id, std::string_view bytes,
                                            const PictureToPng& to_png)
{
    auto png = to_png(bytes);
    if (!png) return fail(png.error());

    records::ImageInfo info;
    info.id = records::new_uuid();
    info.note_id = std::string(note_id);
    info.created = records::now_millis();
    info.modified = info.created;
    if (auto done = add_picture(info, *png); !done) return fail(done.error());
    return info;
}

// Expects an id that has no files yet: both are written over, and a failure at any later step
// removes both. Each step runs only if the one before it succeeded, so the error returned is that
// of the first failure.
Result<void> Store::add_picture(const records::ImageInfo& info, std::string_view png)
{
    auto original = original_image_path(info.id);
    if (!original) return fail(original.error());
    auto shown = image_path(info.id);
    if (!shown) return fail(shown.error());
    // The files first, as every photo is written: a record is never read before its picture.
    Result<void> done = write_whole_file(*original, png);
    if (done) done = write_whole_file(*shown, png);
    if (done) done = put_image(info);
    if (!done) {
        // Without its record nothing names these files (a full disk refuses the record as well as
        // the second file): they go, rather than fill the images folder with pictures of nobody.
        std::error_code ignored;
        // The error_code overloads do not report through exceptions, and their result is dropped
        // so that the caller still gets the error that led here. A file that was never written is
        // no problem to remove.
        fs::remove(*shown, ignored);
        fs::remove(*original, ignored);
    }
    return done;
}

// Opens no transaction itself: the caller must hold one, so that taking the rev, the upsert and
// the stamp are stored together or not at all.
Result<void> Store::write_image(const records::ImageInfo& info)
{
    // The id names the image's files: whatever writes a record, here or from a peer or an import,
    // an id that could reach outside the images folder is refused before anything is stored.
    if (!records::is_uuid_text(info.id)) return fail(invalid_image_id());
    auto rev = take_rev();
    if (!rev) return fail(rev.error());
    {
        // The block ends this statement's life before the next one is prepared.
        auto stmt = conn_->prepare(upsert_image_sql);
        if (!stmt) return fail(stmt.error());
        Result<void> bound = stmt->bind(1, info.id);
        if (bound) bound = stmt->bind(2, info.note_id);
        if (bound) bound = stmt->bind(3, info.created);
        if (bound) bound = stmt->bind(4, info.modified);
        if (bound) bound = stmt->bind(5, int64_t{info.deleted ? 1 : 0});
        // Strokes are cleaned here as well, which covers records that arrive through put_image
        // without passing set_image_strokes. Words are stored as given; their cleaning belongs to
        // set_image_words.
        if (bound) bound = stmt->bind(6, records::strokes_column(finite_strokes(info.strokes)));
        if (bound) bound = stmt->bind(7, records::words_column(info.words));
        if (bound) bound = stmt->run();
        if (!bound) return bound;
    }
    // The stamp is what makes a change visible to images_since: a row stamped 8 is returned for
    // since 7 and no longer for since 8.
    auto stamp = conn_->prepare("UPDATE images SET rev=?1 WHERE id=?2");
    if (!stamp) return fail(stamp.error());
    Result<void> done = stamp->bind(1, *rev);
    if (done) done = stamp->bind(2, info.id);
    if (done) done = stamp->run();
    return done;
}

// Checks the id ahead of write_image so that a bad one is refused without starting a write
// transaction.
Result<void> Store::put_image(const records::ImageInfo& info)
{
    if (!records::is_uuid_text(info.id)) return fail(invalid_image_id());
    auto tx = WriteTransaction::begin(*conn_);
    if (!tx) return fail(tx.error());
    if (auto done = write_image(info); !done) return done;
    return tx->commit();
}

// An unknown id is an empty optional, not an error. Trashed pictures are found too, with `deleted`
// set, so callers that want live ones must look at the flag.
Result<std::optional<records::ImageInfo>> Store::get_image(std::string_view id) const
{
    auto stmt = conn_->prepare("SELECT " IMAGE_COLUMNS " FROM images WHERE id=?1");
    if (!stmt) return fail(stmt.error());
    if (auto bound = stmt->bind(1, id); !bound) return fail(bound.error());
    auto row = stmt->step();
    if (!row) return fail(row.error());
    if (!*row) return std::optional<records::ImageInfo>();
    auto info = image_from_row(*stmt, 0);
    if (!info) return fail(info.error());
    return std::optional<records::ImageInfo>(std::move(*info));
}

// Includes trashed pictures and promises no order; live_images_of_note leaves them out and sorts.
Result<std::vector<records::ImageInfo>> Store::images_of_note(std::string_view note_id) const
{
    auto stmt = conn_->prepare("SELECT " IMAGE_COLUMNS " FROM images WHERE note_id=?1");
    if (!stmt) return fail(stmt.error());
    if (auto bound = stmt->bind(1, note_id); !bound) return fail(bound.error());
    return all_images(*stmt);
}

Result<std::vector<records::ImageInfo>> Store::live_images() const
{
    // Pictures of the same creation time come in the order they were first stored.
    auto stmt =
        conn_->prepare("SELECT " IMAGE_COLUMNS " FROM images WHERE deleted=0 ORDER BY created, rowid");
    if (!stmt) return fail(stmt.error());
    return all_images(*stmt);
}

Result<std::vector<records::ImageInfo>> Store::live_images_of_note(std::string_view note_id) const
{
    auto stmt = conn_->prepare("SELECT " IMAGE_COLUMNS
                               " FROM images WHERE note_id=?1 AND deleted=0 ORDER BY created, rowid");
    if (!stmt) return fail(stmt.error());
    if (auto bound = stmt->bind(1, note_id); !bound) return fail(bound.error());
    return all_images(*stmt);
}

// Trashed pictures are included, so a reader also learns of deletions. Each record comes with its
// rev, from which the next call can go on: with revs 5, 6 and 9, since 4 and limit 2 give 5 and 6,
// and since 6 then gives 9.
Result<std::vector<std::pair<int64_t, records::ImageInfo>>> Store::images_since(int64_t since,
                                                                                int64_t limit) const
{
    auto stmt = conn_->prepare("SELECT rev," IMAGE_COLUMNS " FROM images WHERE rev>?1 ORDER BY rev LIMIT ?2");
    if (!stmt) return fail(stmt.error());
    Result<void> bound = stmt->bind(1, since);
    if (bound) bound = stmt->bind(2, limit);
    if (!bound) return fail(bound.error());
    return rows_of(*stmt, [](const Statement& row) -> Result<std::pair<int64_t, records::ImageInfo>> {
        auto rev = row.integer(0);
        if (!rev) return fail(rev.error());
        // Column 0 holds the rev, so the image's columns begin at 1.
        auto info = image_from_row(row, 1);
        if (!info) return fail(info.error());
        return std::pair(*rev, std::move(*info));
    });
}

// The transaction starts before the read, so no other connection can change the record between
// reading and writing it back. An unknown id counts as success and changes nothing.
Result<void> Store::trash_image(std::string_view id)
{
    auto tx = WriteTransaction::begin(*conn_);
    if (!tx) return fail(tx.error());
    auto info = get_image(id);
    if (!info) return fail(info.error());
    if (!*info) return {};
    (*info)->deleted = true;
    (*info)->modified = touched((*info)->modified);
    if (auto done = write_image(**info); !done) return done;
    return tx->commit();
}

// Replaces the whole list of strokes. Reading or drawing the original can fail without touching
// the shown file or the record.
Result<void> Store::set_image_strokes(std::string_view id, std::vector<records::Stroke> strokes,
                                      const DrawStrokes& draw)
{
    // Only tells whether the picture exists, before the costly drawing; this copy is not the one
    // written back.
    auto info = get_image(id);
    if (!info) return fail(info.error());
    if (!*info) return fail("unknown image");
    auto original = original_image_path(id);
    if (!original) return fail(original.error());
    auto shown = image_path(id);
    if (!shown) return fail(shown.error());

    // The picture is redrawn before the write lock is taken: drawing a large photo takes a while
    // and other connections need not wait for it.
    strokes = finite_strokes(std::move(strokes));
    auto png = read_whole_file(*original);
    if (!png) return fail(png.error());
    auto flat = draw(*png, strokes);
    if (!flat) return fail(flat.error());
    if (auto done = write_whole_file(*shown, *flat); !done) return done;

    auto tx = WriteTransaction::begin(*conn_);
    if (!tx) return fail(tx.error());
    // Read again under the lock: words or the deleted flag may have changed while the picture was
    // drawn. Only strokes and `modified` are replaced in this fresh copy, so such changes survive.
    auto current = get_image(id);
    if (!current) return fail(current.error());
    if (!*current) return fail("unknown image");
    (*current)->strokes = std::move(strokes);
    (*current)->modified = touched((*current)->modified);
    if (auto done = write_image(**current); !done) return done;
    return tx->commit();
}

// Replaces the earlier words. Unlike trash_image, an unknown id is an error here.
Result<void> Store::set_image_words(std::string_view id, const std::vector<std::string>& words)
{
    auto tx = WriteTransaction::begin(*conn_);
    if (!tx) return fail(tx.error());
    auto info = get_image(id);
    if (!info) return fail(info.error());
    if (!*info) return fail("unknown image");
    (*info)->words = clean_words(words);
    (*info)->modified = touched((*info)->modified);
    if (auto done = write_image(**info); !done) return done;
    return tx->commit();
}

} // namespace tesmora::store
