/*
 * Checks both halves of a sync exchange against real stores in temporary folders: collecting local
 * notes and images into encrypted batches, and applying received records to a store. The helpers
 * `seal` and `open_record` stand at the two ends of the encryption, so a test can craft any record
 * a peer might send and read any record this side produces. Revisions order the collected records
 * and serve as the cursor for the next call, so the order in which a test writes its notes and
 * images matters. When a record is applied, the modification instants decide which copy stays.
 */
#include "records/base64.h"
#include "sync/blob.h"
#include "sync/changes.h"
#include "sync/image_record.h"
#include "sync/note_merge.h"

#include "image/flatten.h"
#include "image/picture.h"
#include "records/note_limits.h"
#include "records/records_json.h"
#include "records/uuid.h"
#include "store/store_files.h"
#include "sync_test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <variant>

namespace tesmora::sync {
namespace {

using records::base64_decode;
using records::base64_encode;
using testing::code_from;
using testing::Device;
namespace fs = std::filesystem;

// The inverse of `seal`: decrypts the blob, then parses the plain text into a payload. `code` has
// to be the one the record was sealed with, since a blob made under another code does not decrypt.
records::Payload open_record(const SyncCode& code, const records::Record& record)
{
    auto plain = decrypt_blob(code, record.blob);
    EXPECT_TRUE(plain);
    auto payload = records::parse_payload(*plain);
    EXPECT_TRUE(payload);
    return *payload;
}

// Builds a record as a peer would send it. The revision is whatever the test passes in,
// independent of any store, so a test can place records at chosen cursor positions such as 10, 500
// and 600.
records::Record seal(const SyncCode& code, int64_t rev, const records::Payload& payload)
{
    return records::Record{rev, *encrypt_blob(code, payload.serialize(records::JsonLayout::compact))};
}

// Creates a note and stores it at once, which gives it the store's next revision. Tests that care
// about revision order therefore call this in the order they want the records to come out.
records::Note saved_note(store::Store& store, const std::string& title)
{
    records::Note note = records::Note::create(title, "corps", "");
    EXPECT_TRUE(store.put_note(note));
    return note;
}

// Counts direct entries only, without descending into subfolders. The iterator throws when `dir`
// does not exist, so the folder has to be there before the call.
std::size_t files_in(const fs::path& dir)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir))
        ++count;
    return count;
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty store and
// revisions from the beginning. Records sealed with this `code` are genuine to the device; a test
// that wants a foreign record seals it with another one.
class Changes : public ::testing::Test
{
protected:
    const SyncCode code = code_from(11);
    Device device;
};

// One owner, 100 images and 149 more notes make 250 records. With a page size of 200 they split
// into 200 and 50, and the page size has to count notes and images together: 200 of each kind
// would put all 250 in one page.
TEST_F(Changes, BatchesTakeTheLowestRevisionsOfNotesAndImagesTogether)
{
    std::string picture = testing::png_picture(4, 4, Qt::red);
    records::Note owner = saved_note(device.store, "photos");
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(device.store.add_image(owner.id, picture, image::picture_as_png));
    for (int i = 0; i < 149; ++i)
        saved_note(device.store, "note " + std::to_string(i));

    auto first = collect_changes_since(device.store, code, 0);
    ASSERT_TRUE(first) << first.error().message();
    ASSERT_EQ(first->records.size(), 200u);
    EXPECT_TRUE(first->more);
    // Strictly ascending order is what makes the last record's revision usable as the next cursor.
    // A lower revision placed after a higher one would fall behind the cursor and not be collected
    // again.
    for (std::size_t i = 1; i < first->records.size(); ++i)
        EXPECT_LT(first->records[i - 1].rev, first->records[i].rev);

    // The cursor is exclusive: collection goes on above the last revision received, so the second
    // page starts at the 201st record.
    auto second = collect_changes_since(device.store, code, first->records.back().rev);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->records.size(), 50u);
    EXPECT_FALSE(second->more);

    // The images are counted over both pages, so one that was dropped or sent twice at the page
    // boundary shows as 99 or 101. The picture bytes are compared after base64 decoding, because
    // the payload carries them as text.
    std::size_t images = 0;
    for (const auto* batch : {&*first, &*second}) {
        for (const records::Record& record : batch->records) {
            records::Payload payload = open_record(code, record);
            if (auto* image = std::get_if<records::Payload::Image>(&payload.content)) {
                ++images;
                EXPECT_EQ(base64_decode(image->png), picture);
            }
        }
    }
    EXPECT_EQ(images, 100u);

    // A cursor at the highest revision is a normal state, not an error: the call succeeds with an
    // empty page and `more` false, which ends a collecting loop.
    auto none = collect_changes_since(device.store, code, second->records.back().rev);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->records.empty());
    EXPECT_FALSE(none->more);
}

// A record larger than the batch limit must still be sent. If the limit simply refused it, the
// page would come back empty, the cursor could not pass it, and the three notes behind it would be
// held up too.
TEST_F(Changes, ALargePictureEndsItsBatchAndTravelsAlone)
{
    records::Note owner = saved_note(device.store, "grande photo");
    auto info = device.store.add_image(owner.id, testing::png_picture(4, 4, Qt::blue), image::picture_as_png);
    ASSERT_TRUE(info);
    // The batch reads the file as it is: random bytes make a blob larger than the batch limit.
    std::string large(7 * 1024 * 1024, '\0');
    // The fixed seed gives the same bytes on every run. Seven MiB are 7,340,032 bytes, which
    // base64 turns into 9,786,712 characters in the payload, and random data leaves little for any
    // compression to win back.
    std::mt19937 random(5);
    for (char& c : large)
        c = static_cast<char>(random());
    // The file is replaced directly, after `add_image` has taken a valid small picture, because
    // these random bytes are no picture.
    ASSERT_TRUE(store::write_whole_file(*device.store.original_image_path(info->id), large));
    ASSERT_TRUE(device.store.put_image(*info)); // now the lowest revision above the note's
    for (int i = 0; i < 3; ++i)
        saved_note(device.store, "après");

    // Cursor 1 steps over the owner's note, the first write in this store, so that the large image
    // is the first candidate of the page.
    auto batch = collect_changes_since(device.store, code, 1);
    ASSERT_TRUE(batch);
    ASSERT_EQ(batch->records.size(), 1u);
    EXPECT_TRUE(batch->more);
    // Confirms that the size was the reason for the page of one record. If the blob were below the
    // limit, the checks above would be testing something else.
    EXPECT_GT(batch->records[0].blob.size(), batch_max_blob_bytes);
}

// Two ways for an image to have no bytes to send: its record is marked deleted, or its file is
// gone while the record is still live. Both records must travel all the same, so that the other
// device learns of them.
TEST_F(Changes, DeletedOrMissingPicturesTravelWithoutBytes)
{
    records::Note owner = saved_note(device.store, "photos");
    auto deleted =
        device.store.add_image(owner.id, testing::png_picture(2, 2, Qt::green), image::picture_as_png);
    auto missing =
        device.store.add_image(owner.id, testing::png_picture(2, 2, Qt::green), image::picture_as_png);
    ASSERT_TRUE(deleted && missing);
    deleted->deleted = true;
    ASSERT_TRUE(device.store.put_image(*deleted));
    // Only the file goes; the record stays live in the database, so the collector meets an image
    // whose original it cannot read.
    fs::remove(*device.store.original_image_path(missing->id));

    auto batch = collect_changes_since(device.store, code, 0);
    ASSERT_TRUE(batch);
    std::size_t images = 0;
    for (const records::Record& record : batch->records) {
        records::Payload payload = open_record(code, record);
        if (auto* image = std::get_if<records::Payload::Image>(&payload.content)) {
            ++images;
            // An empty `png` is the agreed sign for "record only". On the receiving side it
            // changes the record and leaves a stored picture as it was.
            EXPECT_EQ(image->png, "") << image->info.id;
        }
    }
    EXPECT_EQ(images, 2u);
}

// Collecting reads notes first and images second. Suppose the earlier note has revision 1 and a
// commit between the reads adds a note at 2 and its image at 3: if the second read saw that
// commit, the page would hold 1 and 3, the cursor would move to 3, and note 2 would be skipped for
// good. Both reads must therefore see the same moment.
TEST_F(Changes, ANoteAndItsImageCommittedBetweenTheTwoReadsTravelTogether)
{
    records::Note earlier = saved_note(device.store, "avant");
    std::string picture = testing::png_picture(4, 4, Qt::green);
    records::Note note = records::Note::create("avec photo", "", "");
    // Another connection commits a note and its image in one transaction after the notes were
    // read and before the images are.
    auto writer = store::Store::open(device.dir.path());
    // The writer needs a connection of its own: a write made through `device.store` would belong
    // to the very connection that is reading.
    ASSERT_TRUE(writer);
    bool wrote = false;
    // Passed to the collector, which calls it between its two reads. The flag keeps the write to a
    // single time however often the hook is called.
    auto between = [&] {
        if (wrote) return;
        wrote = true;
        auto done = writer->write_transaction([&]() -> Result<void> {
            if (auto put = writer->put_note(note); !put) return put;
            auto image = writer->add_image(note.id, picture, image::picture_as_png);
            if (!image) return fail(image.error());
            return {};
        });
        // An ASSERT inside a lambda leaves only the lambda, not the test, so the test goes on and
        // relies on its own checks below.
        ASSERT_TRUE(done) << done.error().message();
    };

    auto first = collect_changes_since(device.store, code, 0, between);
    ASSERT_TRUE(first) << first.error().message();
    // Without this check a hook that was not called would go unnoticed here, since the first page
    // would hold the earlier note alone in that case too.
    ASSERT_TRUE(wrote);
    // The page is of the moment before that commit: the earlier note alone.
    ASSERT_EQ(first->records.size(), 1u);
    EXPECT_EQ(std::get<records::Payload::Note>(open_record(code, first->records[0]).content).note.id,
              earlier.id);

    // The next page picks up both halves of the commit, the note before its image, as they were
    // written in that order.
    auto second = collect_changes_since(device.store, code, first->records.back().rev);
    ASSERT_TRUE(second);
    ASSERT_EQ(second->records.size(), 2u);
    EXPECT_EQ(std::get<records::Payload::Note>(open_record(code, second->records[0]).content).note.id,
              note.id);
    EXPECT_EQ(std::get<records::Payload::Image>(open_record(code, second->records[1]).content).info.note_id,
              note.id);
}

// The modification instant decides, not the revision: the older copy arrives with revision 5,
// above anything this store has given out, and still loses because its `modified` is one less than
// the local one.
TEST_F(Changes, TheNewerNoteWins)
{
    records::Note local = saved_note(device.store, "locale");
    records::Note older = local;
    older.title = "plus ancienne";
    older.modified = local.modified - 1;
    records::Note newer = local;
    newer.title = "plus récente";
    newer.modified = local.modified + 1;

    auto lost =
        apply_records(device.store, code, {seal(code, 5, records::Payload{records::Payload::Note{older}})});
    // A record that loses is handled, not failed: the call succeeds and only the `written` count
    // shows that nothing changed.
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->written, 0u);
    EXPECT_EQ((*device.store.get_note(local.id))->title, "locale");

    auto won =
        apply_records(device.store, code, {seal(code, 6, records::Payload{records::Payload::Note{newer}})});
    ASSERT_TRUE(won);
    EXPECT_EQ(won->written, 1u);
    EXPECT_EQ(**device.store.get_note(local.id), newer);
    // A plain newer copy leaves no conflict copy.
    EXPECT_EQ(device.store.live_notes()->size(), 1u);
}

// Two copies of one instant: the same copy wins whichever device holds which, and the other's
// text is kept once, under the same id on both, as a conflict copy.
TEST_F(Changes, TiesOfOneInstantEndTheSameOnBothSidesWithOneConflictCopy)
{
    // A second device with its own store, so that the same conflict can be played from both ends.
    Device other;
    records::Note mine = records::Note::create("titre", "écrit ici", "");
    mine.modified = 4'000'000'000'000;
    records::Note theirs = mine;
    theirs.body = "écrit là-bas";
    ASSERT_TRUE(device.store.put_note(mine));
    ASSERT_TRUE(other.store.put_note(theirs));
    const bool theirs_wins = received_note_wins(theirs, mine);
    // For two different copies of one instant the rule must answer yes in exactly one direction.
    // Two yeses would make the devices swap their copies, and two noes would leave each with its
    // own; either way they would differ for good.
    EXPECT_NE(theirs_wins, received_note_wins(mine, theirs));
    // Winner and loser come from the rule itself, so the test fixes that both sides agree, not
    // which text is preferred.
    const records::Note& winner = theirs_wins ? theirs : mine;
    const records::Note& loser = theirs_wins ? mine : theirs;

    auto here =
        apply_records(device.store, code, {seal(code, 7, records::Payload{records::Payload::Note{theirs}})});
    auto there =
        apply_records(other.store, code, {seal(code, 7, records::Payload{records::Payload::Note{mine}})});
    ASSERT_TRUE(here && there);
    // `written` counts records, not rows. The device that held the loser replaces its note and
    // adds the conflict copy; the one that held the winner adds only the copy. Both report 1.
    EXPECT_EQ(here->written, 1u);
    EXPECT_EQ(there->written, 1u);
    for (store::Store* store : {&device.store, &other.store}) {
        EXPECT_EQ(**store->get_note(mine.id), winner);
        auto live = store->live_notes();
        ASSERT_EQ(live->size(), 2u);
        // The copy is computed from the losing note alone, its id included. That is how two
        // devices that do not talk about it end up with one shared conflict note instead of two.
        records::Note expected_copy = conflict_copy(loser);
        EXPECT_EQ(expected_copy.title, "titre (conflit / conflict)");
        EXPECT_EQ(expected_copy.body, loser.body);
        EXPECT_TRUE(records::is_uuid_text(expected_copy.id)) << expected_copy.id;
        EXPECT_EQ(**store->get_note(expected_copy.id), expected_copy);
    }

    // Either copy arriving again changes nothing, nor does the conflict copy coming back.
    for (const records::Note& again : {mine, theirs, conflict_copy(loser)}) {
        auto applied = apply_records(device.store, code,
                                     {seal(code, 8, records::Payload{records::Payload::Note{again}})});
        ASSERT_TRUE(applied);
        EXPECT_EQ(applied->written, 0u) << again.body;
    }
    EXPECT_EQ(device.store.live_notes()->size(), 2u);
}

// Notes new here are written together; the page still ends as if each record had been applied in
// its turn: a note met twice keeps its newer copy, a note already held is merged.
TEST_F(Changes, APageOfNewAndHeldNotesEndsAsEachRecordAppliedInTurn)
{
    // Five records for four notes: `first` comes at revision 1 and again, newer, at 3;
    // `held_newer` at 4 meets the note already stored here; `second` and `last` are plainly new.
    // The repeat and the merge sit between new notes on purpose, so that writing new notes
    // together must not reorder them.
    records::Note held = saved_note(device.store, "d'ici");
    records::Note first = records::Note::create("première", "", "");
    records::Note second = records::Note::create("deuxième", "", "");
    records::Note first_again = first;
    first_again.title = "première, reprise";
    first_again.modified = first.modified + 1;
    records::Note held_newer = held;
    held_newer.title = "d'ici, reçue";
    held_newer.modified = held.modified + 1;
    records::Note last = records::Note::create("dernière", "", "");
    std::vector<records::Record> records;
    int64_t rev = 0;
    for (const records::Note& note : {first, second, first_again, held_newer, last})
        records.push_back(seal(code, ++rev, records::Payload{records::Payload::Note{note}}));

    auto applied = apply_records(device.store, code, records);
    ASSERT_TRUE(applied) << applied.error().message();
    // Both copies of `first` count as written, since each was newer than what stood before it: 5
    // writes, but 4 live notes below.
    EXPECT_EQ(applied->written, 5u);
    for (const records::Note& note : {second, first_again, held_newer, last})
        EXPECT_EQ(**device.store.get_note(note.id), note) << note.title;
    EXPECT_EQ(device.store.live_notes()->size(), 4u);
    // The word stands only in the later title of `first`, so finding it once shows that the search
    // data followed the replacement.
    EXPECT_EQ(device.store.search_notes("reprise")->size(), 1u);
}

// Four records of different worth: 10 is a good note, 500 is sealed with another code, 600
// decrypts but has a kind that does not parse, and 700 is no blob at all. Decrypting proves that a
// record comes from a holder of the code, so 600 counts as unusable and moves the cursor, while
// 500 and 700 do neither.
TEST_F(Changes, OnlyRecordsThatDecryptCountAndMoveTheCursor)
{
    records::Note note = records::Note::create("reçue", "", "");
    std::vector<records::Record> records{
        seal(code, 10, records::Payload{records::Payload::Note{note}}),
        seal(code_from(99), 500,
             records::Payload{records::Payload::Note{records::Note::create("étrangère", "", "")}}),
        records::Record{600, *encrypt_blob(code, "{\"kind\":\"photo\"}")},
        records::Record{700, "pas un blob"},
    };
    auto applied = apply_records(device.store, code, records);
    ASSERT_TRUE(applied) << applied.error().message();
    EXPECT_EQ(applied->written, 1u);
    EXPECT_EQ(applied->unusable.size(), 1u);
    EXPECT_EQ(applied->last_genuine_rev, 600);
    EXPECT_TRUE(*device.store.get_note(note.id));

    // With nothing that decrypts, the cursor value is absent rather than 0, so the caller can tell
    // "no progress" from a revision. The call itself still succeeds.
    auto foreign = apply_records(device.store, code, {records[1], records[3]});
    ASSERT_TRUE(foreign);
    EXPECT_FALSE(foreign->last_genuine_rev);
}

// The limit is inclusive and covers title and body together: `at_limit` has an empty title and a
// body of exactly the maximum, while `too_large` has the same body length plus a one-byte title,
// which makes the maximum plus 1.
TEST_F(Changes, ANoteAboveTheSizeLimitIsSkippedWithItsMessageAndTheListGoesOn)
{
    records::Note before = records::Note::create("avant", "", "");
    records::Note at_limit = records::Note::create("", std::string(records::max_note_bytes, 'a'), "");
    records::Note too_large = records::Note::create("t", std::string(records::max_note_bytes, 'b'), "");
    records::Note after = records::Note::create("après", "", "");
    std::vector<records::Record> records;
    int64_t rev = 0;
    for (const records::Note& note : {before, at_limit, too_large, after})
        records.push_back(seal(code, ++rev, records::Payload{records::Payload::Note{note}}));

    auto applied = apply_records(device.store, code, records);
    ASSERT_TRUE(applied) << applied.error().message();
    EXPECT_EQ(applied->written, 3u);
    ASSERT_EQ(applied->unusable.size(), 1u);
    ASSERT_EQ(applied->reasons.size(), 1u);
    EXPECT_EQ(applied->reasons[0], records::note_too_large_message(records::max_note_bytes + 1));
    // The cursor reaches 4, past the refused record at 3. Otherwise the same oversized note would
    // be fetched and refused in each round.
    EXPECT_EQ(applied->last_genuine_rev, 4);
    for (const records::Note& note : {before, at_limit, after})
        EXPECT_TRUE(*device.store.get_note(note.id)) << note.title;
    EXPECT_FALSE(*device.store.get_note(too_large.id));
}

// An image is kept as two files: the original bytes, and a picture with the strokes drawn in. The
// note id here belongs to no stored note, so this also shows that a photo may arrive before its
// note.
TEST_F(Changes, AReceivedPhotoIsStoredAndRedrawnWithItsStrokes)
{
    std::string original = testing::png_picture(40, 30, Qt::white);
    records::ImageInfo info;
    info.id = records::new_uuid();
    info.note_id = records::new_uuid();
    info.created = 1000;
    info.modified = 2000;
    // The stroke runs from (5,5) to (35,25), inside the 40 by 30 picture, so it falls on visible
    // pixels.
    info.strokes = {
        records::Stroke{.color = 0xff0000ff, .width = 6, .highlighter = false, .points = {{5, 5}, {35, 25}}}};

    auto written = apply_image_record(device.store, info, base64_encode(original));
    ASSERT_TRUE(written) << written.error().message();
    EXPECT_TRUE(*written);
    EXPECT_EQ(store::read_whole_file(*device.store.original_image_path(info.id)), original);
    EXPECT_EQ(*store::read_whole_file(*device.store.image_path(info.id)),
              *image::flatten_strokes(original, info.strokes));
    EXPECT_EQ(**device.store.get_image(info.id), info);

    // The same instant again is not newer: nothing is written.
    records::ImageInfo same = info;
    // The stored copy wins a tie at instant 2000 even though the strokes and the picture both
    // differ. Unlike with notes, an image tie is expected to write nothing here.
    same.strokes.clear();
    auto again =
        apply_image_record(device.store, same, base64_encode(testing::png_picture(40, 30, Qt::black)));
    ASSERT_TRUE(again);
    EXPECT_FALSE(*again);
    EXPECT_EQ(store::read_whole_file(*device.store.original_image_path(info.id)), original);

    // Without picture bytes only the record changes.
    records::ImageInfo trashed = info;
    // Instant 3000 is above 2000, so the record is taken; the empty picture text means the
    // original file must stay byte for byte.
    trashed.deleted = true;
    trashed.modified = 3000;
    auto record_only = apply_image_record(device.store, trashed, "");
    ASSERT_TRUE(record_only);
    EXPECT_TRUE(*record_only);
    EXPECT_TRUE((*device.store.get_image(info.id))->deleted);
    EXPECT_EQ(store::read_whole_file(*device.store.original_image_path(info.id)), original);
}

// Each case breaks one rule: an id that is a path, with and without bytes, an id in capitals,
// bytes that are no picture, and text that is not base64. None is stored yet, so a refusal cannot
// come from losing to a newer copy.
TEST_F(Changes, UnusableImagesWriteNoFileAndAreSkippedNotFatal)
{
    fs::path images = device.dir.path() / "images";
    records::ImageInfo escaping;
    // Seen from the `images` folder, this id climbs two levels and lands beside the store's own
    // folder, which is where the check after the loop looks for a stray file.
    escaping.id = "../../escape";
    escaping.modified = 5;
    records::ImageInfo upper;
    upper.id = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    upper.modified = 5;
    records::ImageInfo not_picture;
    not_picture.id = records::new_uuid();
    not_picture.modified = 5;
    records::ImageInfo not_base64 = not_picture;
    not_base64.id = records::new_uuid();

    std::string some_png = base64_encode(testing::png_picture(2, 2, Qt::red));
    for (const auto& [info, png] : std::vector<std::pair<records::ImageInfo, std::string>>{
             {escaping, some_png},
             {escaping, ""},
             {upper, some_png},
             {not_picture, base64_encode("GIF89a pas une image")},
             {not_base64, "***"}}) {
        // The two entry points report the same refusal differently: `receive_image_record`
        // succeeds with `unusable` set, so that a list can go on, while `apply_image_record`
        // returns an error.
        auto received = receive_image_record(device.store, info, png);
        ASSERT_TRUE(received) << info.id;
        EXPECT_TRUE(received->unusable) << info.id;
        EXPECT_FALSE(received->written);
        EXPECT_FALSE(apply_image_record(device.store, info, png)) << info.id;
        EXPECT_FALSE(*device.store.get_image(info.id)) << info.id;
    }
    EXPECT_EQ(files_in(images), 0u);
    EXPECT_FALSE(fs::exists(device.dir.path().parent_path() / "escape.orig.png"));

    // Within a list, the bad image is counted and the good note after it still lands.
    records::Note after = records::Note::create("après la photo", "", "");
    // The text "xx" is sound base64 but its bytes are no picture. Its record decrypts, so it
    // counts as genuine, and the cursor ends at 2 after the good note.
    auto applied = apply_records(
        device.store, code,
        {seal(code, 1, records::Payload{records::Payload::Image{not_picture, base64_encode("xx")}}),
         seal(code, 2, records::Payload{records::Payload::Note{after}})});
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->written, 1u);
    EXPECT_EQ(applied->unusable.size(), 1u);
    EXPECT_EQ(applied->last_genuine_rev, 2);
}

} // namespace
} // namespace tesmora::sync
