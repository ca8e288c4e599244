// The list of the places save detection looked at, on the page shown when no save was found:
// under the page's hint, one place a line (the home folder written "~", a place where nothing is
// marked in the current language),
// scrollable and selectable, so that the user sees where the tool looked and can pick the right
// folder by hand. Hidden when the page is shown for several saves. UI thread.
#pragma once

#include <QList>

class QLabel;
class QScrollArea;
class QWidget;

namespace quillet {

struct SearchedPlace;

class SearchedPlacesList {
 public:
  // Finds the skin's "searched_places_label" and "searched_places_host" in `window`.
  explicit SearchedPlacesList(QWidget* window);

  // Shows `places`; an empty list hides the heading and the list.
  void Show(const QList<SearchedPlace>& places);

 private:
  QLabel* heading_ = nullptr;
  QScrollArea* host_ = nullptr;
};

}  // namespace quillet
