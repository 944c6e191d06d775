// Note text analysis over a 1 MB body: every analysis the editor runs on each pass over the open
// note must stay linear in the text (target: under 20 ms for 1 MB each).

#include "analysis/bullets.h"
#include "analysis/hashtags.h"
#include "analysis/tasks.h"
#include "analysis/topics.h"
#include "analysis/words.h"
#include "secrets/detect.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Times each note analysis on generated bodies of at least 1 MiB and reports milliseconds and
// throughput. Three builders make the shapes: a realistic mix, one unbroken line, and short dense
// lines. Each has an accessor that keeps its body in a function-local static, so benchmarks using
// the same shape share one string. The BM_ functions pair a shape with an analysis and hand both
// to run, which owns the timed loop; the registrations at the end make them runnable.
constexpr std::size_t body_bytes = 1 << 20;

// A note as people write them: headings, paragraphs with hashtags, lists, tasks, labelled
// secrets, accented French and an address now and then.
std::string mixed_body()
{
    const std::string lines[] = {
        "# R\u00e9union du lundi #travail/projet",
        "Compte rendu de la r\u00e9union avec l'\u00e9quipe, d\u00e9cisions prises et suites \u00e0 donner.",
        "- [ ] envoyer le devis \u00e0 marie@exemple.fr avant jeudi #urgent",
        "- [x] r\u00e9server la salle",
        "\u2022 pain",
        "\u2022 lait",
        "1) premier point",
        "",
        "Wifi\u00a0: Ab1!x?yz et mot de passe : Xy7#kq9Lm2!",
        "login = jean.dupont #\u00c9t\u00e9 (#maison) \u00ab#mot\u00bb a#b ##x #123",
        "Rendez-vous le 2024-05-12 \u00e0 14h, 1.234,56\u20ac, +33(0)6.12.34.56",
        "",
    };
    std::string body;
    // The size is tested only between whole groups of lines, so the body may end a little past
    // body_bytes but never in the middle of a line or a multi-byte character.
    while (body.size() < body_bytes) {
        for (const std::string& line : lines) {
            body += line;
            body += '\n';
        }
    }
    return body;
}

// The worst shapes for a per-line pass: one line of 1 MB with separators and hashtags everywhere.
std::string single_line_body()
{
    std::string body;
    while (body.size() < body_bytes) {
        // No newline is ever appended, so a pass that does more than linear work within a line
        // shows it here, while short lines would hide it.
        body += "mdp: Ab1!x?yz #tag \u00e9t\u00e9 a@b.fr = x ";
    }
    return body;
}

// Every line a task, a list item and a hashtag: the densest results these analyses can return.
std::string dense_body()
{
    std::string body;
    while (body.size() < body_bytes) {
        // One round is 22 bytes over four lines, the third of them blank. The loop stops after
        // 47,663 rounds, at 1,048,586 bytes.
        body += "- [ ] #a\n- b #c\n\n#d e\n";
    }
    return body;
}

const std::string& dense()
{
    // Built on the first call and kept until the program exits, so the returned reference stays
    // valid. Callers evaluate it as an argument to run, before the timed loop starts, which keeps
    // the building out of the figures.
    static const std::string body = dense_body();
    return body;
}

const std::string& mixed()
{
    static const std::string body = mixed_body();
    return body;
}

const std::string& single_line()
{
    static const std::string body = single_line_body();
    return body;
}

// F is deduced from the function's name, so an overloaded analysis would need a cast or a lambda
// at the call.
template <typename F> void run(benchmark::State& state, const std::string& body, F f)
{
    for (auto _ : state) {
        // Without this the compiler could drop a call whose result is unused. The result is a
        // temporary destroyed within the iteration, so freeing it is timed too.
        benchmark::DoNotOptimize(f(body));
    }
    // Must come after the loop, when iterations() holds the full count: 10 passes over 1,048,586
    // bytes give 10,485,860, from which the library derives bytes per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

void BM_DetectSecrets(benchmark::State& state)
{
    run(state, mixed(), tesmora::secrets::detect_secrets);
}
void BM_DetectSecretsOneLine(benchmark::State& state)
{
    run(state, single_line(), tesmora::secrets::detect_secrets);
}
void BM_FindHashtags(benchmark::State& state)
{
    run(state, mixed(), tesmora::analysis::find_hashtags);
}
void BM_FindHashtagsOneLine(benchmark::State& state)
{
    run(state, single_line(), tesmora::analysis::find_hashtags);
}
void BM_FindHashtagsDense(benchmark::State& state)
{
    run(state, dense(), tesmora::analysis::find_hashtags);
}
void BM_TaskLines(benchmark::State& state)
{
    run(state, mixed(), tesmora::analysis::task_lines);
}
void BM_TaskLinesDense(benchmark::State& state)
{
    run(state, dense(), tesmora::analysis::task_lines);
}
void BM_BulletRuns(benchmark::State& state)
{
    run(state, mixed(), tesmora::analysis::bullet_runs);
}
void BM_BulletRunsDense(benchmark::State& state)
{
    run(state, dense(), tesmora::analysis::bullet_runs);
}
void BM_TopicSplit(benchmark::State& state)
{
    run(state, mixed(), tesmora::analysis::suggest_topic_split);
}
void BM_TopicSplitDense(benchmark::State& state)
{
    run(state, dense(), tesmora::analysis::suggest_topic_split);
}
void BM_DetectSecretsDense(benchmark::State& state)
{
    run(state, dense(), tesmora::secrets::detect_secrets);
}
void BM_TopicSplitOneLine(benchmark::State& state)
{
    run(state, single_line(), tesmora::analysis::suggest_topic_split);
}
void BM_WordCount(benchmark::State& state)
{
    run(state, mixed(), tesmora::analysis::word_count);
}

} // namespace

// A benchmark runs only if it is registered here. The unit changes just the display, making times
// directly comparable with the target in milliseconds.
BENCHMARK(BM_DetectSecrets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectSecretsOneLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindHashtags)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectSecretsDense)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindHashtagsOneLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindHashtagsDense)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaskLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaskLinesDense)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletRunsDense)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TopicSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TopicSplitDense)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TopicSplitOneLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordCount)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
