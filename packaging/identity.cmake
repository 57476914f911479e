# The application's identity, set once: its id names the desktop entry, the icon, the AppStream record and the
# running application; its title is the window's and the home screen's, and the name menus show.
set(TOKBELL_APP_ID com.quorrel.tokbell)
set(TOKBELL_APP_TITLE Tokbell)

add_library(tokbell_identity INTERFACE)
target_compile_definitions(tokbell_identity INTERFACE TOKBELL_APP_ID="${TOKBELL_APP_ID}"
                                                      TOKBELL_APP_TITLE="${TOKBELL_APP_TITLE}")
