#pragma once
// Passwords, user names and e-mail addresses written in note text: values after a label such as
// "mot de passe :" or "login =", and words that look like a password or an address on their own.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::secrets {

enum class SecretKind { Password = 0, UserName = 1, Email = 2 };

struct SecretHit
{
    std::string value;     // exactly the bytes of the text from start to end
    std::size_t start = 0; // byte offsets in the whole text
    std::size_t end = 0;
    bool labelled = false; // found after a label and a separator
    SecretKind kind = SecretKind::Password;

    bool operator==(const SecretHit&) const = default;
};

// Hits in line order; within a line the labelled value first, then the other words in order.
std::vector<SecretHit> detect_secrets(std::string_view text);
bool looks_like_email(std::string_view value);

} // namespace tesmora::secrets
