// A note read masked through lire_note, edited the ordinary ways and written back through
// modifier_note: every password comes back where its mask stands, and a mask that stands for no
// stored password refuses the write.
#include "secrets/digest.h"
#include "secrets/redact.h"

#include "store_fixture.h"

using tesmora::mcp::Json;

namespace {

const std::string mask = tesmora::secrets::password_mask;
const std::string p1 = "Xk9#mPq2vL", p2 = "Zr7!kW2qPx";

// Each line of the note written with "{1}" and "{2}" for the passwords and "{m}" for the mask.
std::string with(std::string text, const std::string& one, const std::string& two)
{
    for (const auto& [key, value] : {std::pair{"{1}", one}, std::pair{"{2}", two}}) {
        for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
            text.replace(at, 3, value);
    }
    return text;
}

const std::string stored_body = "Accès\n- [ ] mot de passe : {1}\ncode : {2} (box)\nfin";

class MaskedEdit : public tesmora::testing::StoreTest
{
protected:
    std::string add_secret_note()
    {
        auto note = tesmora::records::Note::create("Maison", with(stored_body, p1, p2), "");
        note.secrets.yes = {tesmora::secrets::short_digest(p1), tesmora::secrets::short_digest(p2)};
        EXPECT_TRUE(store().put_note(note));
        return note.id;
    }

    Json write_body(const std::string& id, const std::string& body)
    {
        return call("modifier_note", Json{{"id", id}, {"corps", body}}.dump());
    }
};

TEST_F(MaskedEdit, OrdinaryEditsOfAMaskedBodyKeepEveryPassword)
{
    struct Edit
    {
        const char* what;
        std::string written; // {1} and {2} stand for the mask here, for the passwords once stored
    };
    const Edit edits[] = {
        {"written back as read", stored_body},
        {"another line edited", "Accès maison\n- [ ] mot de passe : {1}\ncode : {2} (box)\nfin"},
        {"lines moved", "code : {2} (box)\nAccès\nfin\n- [ ] mot de passe : {1}"},
        {"a line added", "Accès\nnouvelle ligne\n- [ ] mot de passe : {1}\ncode : {2} (box)\nfin"},
        {"a line removed", "- [ ] mot de passe : {1}\ncode : {2} (box)\nfin"},
        {"a word added at the end of the line",
         "Accès\n- [ ] mot de passe : {1}\ncode : {2} (box) bureau\nfin"},
        {"its task ticked", "Accès\n- [x] mot de passe : {1}\ncode : {2} (box)\nfin"},
        {"words changed before it", "Accès\n- [ ] nouveau mot de passe : {1}\nle code : {2} (box)\nfin"},
        {"the line indented", "Accès\n    - [ ] mot de passe : {1}\n\tcode : {2} (box)\nfin"},
        {"a trailing space", "Accès\n- [ ] mot de passe : {1} \ncode : {2} (box) \nfin"},
        {"the line duplicated", "Accès\n- [ ] mot de passe : {1}\ncode : {2} (box)\ncode : {2} (box)\nfin"},
        {"CRLF line ends", "Accès\r\n- [ ] mot de passe : {1}\r\ncode : {2} (box)\r\nfin\r\n"},
    };
    const std::string id = add_secret_note();
    ASSERT_EQ(call("lire_note", Json{{"id", id}}.dump())["corps"], with(stored_body, mask, mask));
    for (const Edit& edit : edits) {
        ASSERT_EQ(write_body(id, with(stored_body, p1, p2)), Json({{"id", id}, {"ok", true}}));
        EXPECT_EQ(write_body(id, with(edit.written, mask, mask)), Json({{"id", id}, {"ok", true}}))
            << edit.what;
        EXPECT_EQ(stored(id).body, with(edit.written, p1, p2)) << edit.what;
        // The note reads masked again, the same way.
        EXPECT_EQ(call("lire_note", Json{{"id", id}}.dump())["corps"], with(edit.written, mask, mask))
            << edit.what;
    }
}

TEST_F(MaskedEdit, AMaskThatStandsForNoStoredPasswordIsRefusedAndNothingIsWritten)
{
    const std::string id = add_secret_note();
    const auto before = stored(id);
    EXPECT_EQ(
        call("modifier_note",
             Json{{"id", id}, {"titre", "Autre"}, {"corps", "Accès\nmdp " + mask + " ou " + mask + " ?"}}
                 .dump()),
        "!ligne 2 : aucun mot de passe enregistré pour ce masque (« mdp " + mask + " ou " + mask +
            " ? ») : écrire "
            "à sa place le mot de passe lui-même, ou un autre texte");
    EXPECT_EQ(stored(id), before);

    // A note that never held a password takes no mask either.
    auto plain = add_note("Sans", "rien");
    EXPECT_EQ(write_body(plain.id, "code : " + mask),
              "!ligne 1 : aucun mot de passe enregistré pour ce masque (« code : " + mask +
                  " ») : écrire à sa place le mot de passe lui-même, ou un autre texte");
    EXPECT_EQ(stored(plain.id).body, "rien");
}

} // namespace
