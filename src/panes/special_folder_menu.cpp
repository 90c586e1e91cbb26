#include "panes/special_folder_menu.h"

#include <wx/menu.h>

#include <memory>

#include "app/frame_menu_handler.h"
#include "resources/xrc.h"
#include "platform/user_folders.h"

std::optional<wxString> choose_special_folder(wxWindow* button) {
    std::unique_ptr<wxMenu> menu = CTarvelMenuHandler_Frame::LoadFolderMenu();
    if (!menu || !button) return std::nullopt;
    const auto folders = CTarvelMenuHandler_Frame::special_folders();
    for (int i = 0; i < tp::engine::kSpecialFolders; ++i) {
        if (wxMenuItem* item = menu->FindItem(tp::app::command_id(tp::engine::kMenuRange.name(i)))) {
            const std::string& folder = folders[static_cast<size_t>(i)];
            item->Enable(!folder.empty() && tp::platform::is_folder(folder));
        }
    }
    const int chosen = button->GetPopupMenuSelectionFromUser(*menu, wxPoint(0, button->GetSize().y));
    const auto index = tp::engine::range_index(tp::app::command_ids(), tp::engine::kMenuRange, chosen);
    if (!index) return std::nullopt;
    return wxString::FromUTF8(folders[static_cast<size_t>(*index)]);
}
