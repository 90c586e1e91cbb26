// The "tpn" catalogue: a translated entry comes out of the catalogue functions, and tpn.pot holds
// the catalogue's texts for translators.
#include <gtest/gtest.h>

#include <wx/translation.h>

#include "engine/catalogue.h"
#include "engine/command_table.h"
#include "engine/engine_test_support.h"
#include "support/test_env.h"

using namespace tp::engine;

TEST(Translation, TranslatedEntriesKeepTheirShape) {
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(TP_TEST_LOCALE);
    auto* translations = new wxTranslations;
    wxTranslations::Set(translations);
    translations->SetLanguage("de");
    ASSERT_TRUE(translations->AddCatalog("tpn"));
    EXPECT_EQ(catalogue_text(kMsgKeyBarLabels),
              wxString::FromUTF8("Hilfe|Umben.|Ansicht|Bearb.|Kopie|Versch.|NeuOrd|Lösch.|Menü|Ende|Voll|Benutzer"));
    // The element index counts from 0, so 7 picks the eighth field, "Lösch.".
    EXPECT_EQ(list_element(catalogue_text(kMsgKeyBarLabels), 7), wxString::FromUTF8("Lösch."));
    EXPECT_EQ(catalogue_text(kMsgToolbar), "Werkzeugleiste");
    // With true the menu form comes back, carrying the & accelerator marker.
    EXPECT_EQ(catalogue_text(kMsgToolbar, true), "&Werkzeugleiste");
    EXPECT_EQ(catalogue_text(kMsgStatusbar), "Statusbar"); // not translated: stays English
    EXPECT_EQ(key_text(kAccelCtrl, WXK_DELETE), "Strg+Entf");
    tp::test::CountingIds ids;
    auto table = build_accelerator_table(ids, false);
    EXPECT_EQ(key_bar_buttons(0, ids, table)[0].label, "Hilfe");
    // Resetting to null leaves the texts untranslated for the tests that run after this one.
    wxTranslations::Set(nullptr);
}

TEST(Translation, TemplateHoldsTheCatalogue) {
    // The template is generated in the build tree; each msgid is looked up with its quotes, as
    // gettext writes it.
    const std::string pot = tp::test::read_file(std::string(TP_BINARY_DIR) + "/locale/tpn.pot");
    for (const char* id : {"msgid \"Failed to load xrc resources\"", "msgid \"{key}NumEnter\"",
                           "msgid \"{tb dp ctrl}Left|Right|Name|Ext|Time|Size|Unsort||Option||\"",
                           "msgid \"Rep&lace...\"", "msgid \"{softwareupdate}Stable|Beta|Preview|Beta/preview\""})
        EXPECT_NE(pot.find(id), std::string::npos) << id;
}
