#pragma once
// The record reader over JSON text, reading as it goes: nothing of the text is held beyond the
// value being read. At most 127 arrays and objects may nest; deeper text fails with "recursion
// limit exceeded" rather than exhausting the stack. Every message ends with the reader's place,
// " at line {} column {}".

#include "records/json_decoder.h"

#include <vector>

namespace tesmora::records {

class JsonTextDecoder final : public JsonDecoder
{
public:
    explicit JsonTextDecoder(std::string_view text);

    Result<std::string> read_string(std::string_view expecting = "a string") override;
    Result<bool> read_bool() override;
    Result<int64_t> read_i64() override;
    Result<uint64_t> read_unsigned(uint64_t max, std::string_view name) override;
    Result<float> read_f32() override;
    Result<void> skip_value() override;
    Result<BufferedValue> buffer_value() override;
    Result<JsonForm> begin_struct(std::string_view expecting) override;
    Result<std::optional<std::size_t>> begin_seq(std::string_view expecting) override;
    Result<std::optional<std::string>> next_key() override;
    Result<bool> next_element() override;
    Result<void> end_seq() override;
    Error error(std::string message) const override;

    // After the value: only white space may follow, up to the end of the text.
    Result<void> finish();
    // How many bytes of the text have been read: the reader looks at none before it again, but to
    // tell the place of an error.
    std::size_t position() const { return pos_; }

private:
    struct Number;
    // One open array or object: whether its first member is still to come.
    struct Frame
    {
        bool first = true;
    };

    Error error_at(std::string message, std::size_t index) const;
    Error peek_error(std::string message) const;
    std::optional<unsigned char> peek_non_space();
    Result<void> enter();
    Result<std::string> parse_string();
    Result<Number> parse_number();
    Result<void> expect_word(std::string_view word);
    Error invalid_type_here(std::string_view expecting);
    Result<void> read_value(BufferedValue* into);

    std::string_view text_;
    std::size_t pos_ = 0;
    int remaining_depth_ = 128;
    std::vector<Frame> frames_;
};

// One record read from a whole text: `T::deserialize`, then nothing but white space.
template <typename T> Result<T> parse_json_text(std::string_view text)
{
    JsonTextDecoder reader(text);
    auto record = T::deserialize(reader);
    if (!record) return record;
    if (auto end = reader.finish(); !end) return std::unexpected(std::move(end.error()));
    return record;
}

} // namespace tesmora::records
