// The prompt's text rules: quoting, built-ins, cd, locations with a colon, the program split,
// inserting names and the history.
#include "app/engine/prompt_parser.h"

#include <gtest/gtest.h>

#include <map>

#include "app/engine/prompt_history.h"
#include "app/engine/prompt_words.h"

using namespace tp::engine;

// Each row pairs a typed text with the words split_words must give. Blanks and tabs separate
// words; a double or single quote groups its content but does not end the word, so "pre\"fix
// mid\"post" joins into one word; a backslash escapes a blank, a quote or another backslash. Shell
// text such as $(…), backquotes, ";" and "*" comes back word by word as typed, with nothing run or
// expanded.
TEST(PromptWords, QuotesGroupAndNothingIsExpanded) {
    struct Case {
        const char* text;
        std::vector<wxString> words;
    };
    const Case cases[] = {
        {"", {}},
        {"  a   b\t c ", {"a", "b", "c"}},
        {"\"my file.txt\" other", {"my file.txt", "other"}},
        {"'it\"s' \"say \\\"hi\\\"\"", {"it\"s", "say \"hi\""}},
        {"a\\ b c\\\\d", {"a b", "c\\d"}},
        {"\"\" ''", {"", ""}},
        {"pre\"fix mid\"post", {"prefix midpost"}},
        {"$(rm -rf ~) `id` ; *", {"$(rm", "-rf", "~)", "`id`", ";", "*"}},
        {"\"C:\\a b\"", {"C:\\a b"}}, // a backslash before an ordinary character stays
        {"trailing\\", {"trailing\\"}},
    };
    // Streaming the input after the check prints the failing row's text, so a broken case can be
    // told apart from the others in the table.
    for (const Case& c : cases) EXPECT_EQ(split_words(c.text), c.words) << c.text;
    EXPECT_EQ(first_blank("\"a b\" c"), 5u);
    EXPECT_EQ(first_blank("a\\ b"), wxString::npos);
    // unquote drops the quotes and joins the quoted piece to the text after it; a path without
    // quotes keeps its inner blanks unchanged.
    EXPECT_EQ(unquote("\"/home/u/my dir\"/usermenu.xml"), "/home/u/my dir/usermenu.xml");
    EXPECT_EQ(unquote("/opt/My App/run"), "/opt/My App/run");
}

TEST(PromptWords, QuotedNamesComeBackAsOneWord) {
    // Each name is quoted and followed by "next", which checks that the quoted form ends exactly
    // at the name's end. quote_always must also split back into the one name, even for names that
    // need no quoting.
    for (const wxString name : {"plain", "with blank", "it's", "say \"hi\"", "back\\slash", "$(rm -rf ~)", "tab\there"}) {
        const wxString q = quote_word(name);
        ASSERT_EQ(split_words(q + " next"), (std::vector<wxString>{name, "next"})) << q;
        EXPECT_EQ(split_words(quote_always(name)), std::vector<wxString>{name});
    }
    // quote_word leaves a plain name untouched and puts double quotes around a name with a blank.
    // An empty name gives empty text, which splits into no words at all, so the loop above leaves
    // the empty name out.
    EXPECT_EQ(quote_word("plain"), "plain");
    EXPECT_EQ(quote_word("my file"), "\"my file\"");
    EXPECT_EQ(quote_word(""), "");
}

// Built-in names match in any case, and the argument may follow without a blank ("CD..",
// "cd/usr"). The argument has its quotes removed. "cdrecord" is not cd because letters continue
// the word, but "exit.sh" is Exit with argument ".sh".
TEST(PromptParser, BuiltinsAndTheirArguments) {
    struct Case {
        const char* typed;
        PromptBuiltin builtin;
        const char* argument;
    };
    const Case cases[] = {
        {"cd ..", PromptBuiltin::ChDir, ".."},
        {"  CD..  ", PromptBuiltin::ChDir, ".."},
        {"chdir \"My Documents\"", PromptBuiltin::ChDir, "My Documents"},
        {"cd/usr", PromptBuiltin::ChDir, "/usr"},
        {"cd", PromptBuiltin::ChDir, ""},
        {"md", PromptBuiltin::MkDir, ""},
        {"MkDir new", PromptBuiltin::MkDir, "new"},
        {"label", PromptBuiltin::Label, ""},
        {"clrscr", PromptBuiltin::ClrScr, ""},
        {"Exit", PromptBuiltin::Exit, ""},
        {"cdrecord -v", PromptBuiltin::None, ""},
        {"exit.sh", PromptBuiltin::Exit, ".sh"}, // the word ends at the full stop
        {"ls -l", PromptBuiltin::None, ""},
    };
    for (const Case& c : cases) {
        const PromptCommand cmd = parse_prompt(c.typed);
        EXPECT_EQ(cmd.builtin, c.builtin) << c.typed;
        EXPECT_EQ(cmd.argument, c.argument) << c.typed;
    }
    // The command's text is the typed line with its leading and trailing blanks trimmed.
    EXPECT_EQ(parse_prompt("  ls -l  ").text, "ls -l");
}

// resolve_cd joins the argument to the current folder and then folds "." and "..". For example,
// "/home/u/docs" with "../.." loses two components and becomes "/home". A ".." at "/" stays at
// "/". A leading "//" is kept as a root, and ".." can climb to "//server". "~" and "~/…" use home,
// while "~other" is only a relative name. An empty argument gives an empty result.
TEST(PromptParser, CdFolderRules) {
    const wxString home = "/home/u";
    struct Case {
        const char* folder;
        const char* argument;
        const char* result;
    };
    const Case cases[] = {
        {"/home/u/docs", "..", "/home/u"},
        {"/home/u/docs", "../..", "/home"},
        {"/", "..", "/"},
        {"/home/u", "sub/./deeper//x", "/home/u/sub/deeper/x"},
        {"/home/u", "./a", "/home/u/a"},
        {"/home/u", "/etc", "/etc"},
        {"/home/u", "/", "/"},
        {"/home/u/a.zip/dir", "..", "/home/u/a.zip"},
        {"/home/u", "//server/share/x/..", "//server/share"},
        {"//server/share", "../..", "//server"},
        {"/tmp", "~", "/home/u"},
        {"/tmp", "~/music", "/home/u/music"},
        {"/tmp", "~other", "/tmp/~other"},
        {"/tmp", "$(rm -rf ~)", "/tmp/$(rm -rf ~)"},
        {"/tmp", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(resolve_cd(c.folder, c.argument, home), c.result) << c.folder << " " << c.argument;
}

// A name before the colon is looked up through base_of, and the rest of the text is appended after
// exactly one separator. Any run of slashes or a backslash after the colon collapses, and a base
// that already ends in "/" is not doubled. Names missing from the map give nullopt; so do an empty
// name and text without a colon.
TEST(PromptParser, LocationsWithAColon) {
    const std::map<wxString, wxString> bases = {{"HOME", "/home/u"}, {"proj", "/srv/projects/"}};
    auto base_of = [&](const wxString& name) -> std::optional<wxString> {
        auto it = bases.find(name);
        if (it == bases.end()) return std::nullopt;
        return it->second;
    };
    EXPECT_EQ(resolve_location("HOME:", base_of), wxString("/home/u"));
    EXPECT_EQ(resolve_location("HOME:docs/x", base_of), wxString("/home/u/docs/x"));
    EXPECT_EQ(resolve_location("HOME:///docs", base_of), wxString("/home/u/docs"));
    EXPECT_EQ(resolve_location("HOME:\\docs", base_of), wxString("/home/u/docs"));
    EXPECT_EQ(resolve_location("proj:app", base_of), wxString("/srv/projects/app"));
    EXPECT_EQ(resolve_location("D:", base_of), std::nullopt); // a drive letter means nothing here
    EXPECT_EQ(resolve_location(":x", base_of), std::nullopt);
    EXPECT_EQ(resolve_location("http://example.com", base_of), std::nullopt);
    EXPECT_EQ(resolve_location("no colon", base_of), std::nullopt);
}

TEST(PromptParser, ProgramSplitAndWebTexts) {
    struct Case {
        const char* text;
        const char* program;
        const char* arguments;
    };
    const Case cases[] = {
        {"http://example.com/a b/c", "http://example.com/a b/c", ""},
        {"HTTPS://example.com/x y", "HTTPS://example.com/x y", ""},
        {"www.example.com/path", "www.example.com/path", ""},
        {"ftp.example.com", "ftp.example.com", ""},
        {"file:///tmp/a b", "file:///tmp/a b", ""},
        {"ls -l /tmp", "ls", " -l /tmp"},
        {"/usr/bin/env FOO=1 prog", "/usr/bin/env", " FOO=1 prog"},
        {"./run.sh", "./run.sh", ""},
        {"\"/opt/My App/run\" --x", "/opt/My App/run", " --x"},
        {"'a b'/c d", "a b/c", " d"},
    };
    for (const Case& c : cases) {
        const ProgramText p = split_program(c.text);
        EXPECT_EQ(p.program, c.program) << c.text;
        EXPECT_EQ(p.arguments, c.arguments) << c.text;
    }
}

// insert_text adds a blank before the inserted text unless the caret is at the start or after a
// blank, and adds one after it unless a blank already follows. The caret ends just after the
// inserted text. For "xy" at 1 with "N", the result is "x N y" and the caret is at 3. A caret of
// 99 past the end acts as the end.
TEST(PromptParser, InsertTextBlankRules) {
    struct Case {
        const char* text;
        long caret;
        const char* insert;
        const char* result;
        long caret_after;
    };
    const Case cases[] = {
        {"", 0, "a.txt", "a.txt ", 5},
        {"cp", 2, "a.txt", "cp a.txt ", 8},
        {"cp ", 3, "a.txt", "cp a.txt ", 8},
        {"cp a.txt ", 8, "/dst", "cp a.txt /dst ", 13},
        {"xy", 1, "N", "x N y", 3},
        {"x y", 1, "N", "x N y", 3},
        {"abc", 99, "N", "abc N ", 5},
    };
    for (const Case& c : cases) {
        const InsertResult r = insert_text(c.text, c.caret, c.insert);
        EXPECT_EQ(r.text, c.result) << c.text << " @" << c.caret;
        EXPECT_EQ(r.caret, c.caret_after) << c.text << " @" << c.caret;
    }
}

// add puts the newest text first and drops an older entry that is equal ignoring case. "LS"
// removes "ls", and the second "cd .." moves to the front, leaving "cd ..", "make", "LS".
TEST(PromptHistory, NewestFirstWithoutDuplicatesByCase) {
    CPromptHistory history;
    for (const char* text : {"ls", "cd ..", "LS", "make", "cd .."}) history.add(text);
    EXPECT_EQ(history.items(), (std::vector<wxString>{"cd ..", "make", "LS"}));
}
