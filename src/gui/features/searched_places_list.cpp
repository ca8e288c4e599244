// The empty save page's list of searched places.
#include "gui/features/searched_places_list.h"

#include "saves/save_search.h"
#include "saves/save_text_ids.h"
#include "skin/language_table.h"

#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>

namespace quillet {

SearchedPlacesList::SearchedPlacesList(QWidget* window)
    : heading_(window->findChild<QLabel*>(QStringLiteral("searched_places_label"))),
      host_(window->findChild<QScrollArea*>(QStringLiteral("searched_places_host"))) {}

void SearchedPlacesList::Show(const QList<SearchedPlace>& places) {
  if (!heading_ || !host_) return;
  heading_->setVisible(!places.isEmpty());
  host_->setVisible(!places.isEmpty());
  if (places.isEmpty()) return;

  const QString missing = LanguageText(QString::fromLatin1(text_ids::kSearchedPlaceMissing));
  // The home folder as "~", as the hint above writes it, so that most places fit on one line.
  const QString home = QDir::homePath() + QLatin1Char('/');
  QStringList lines;
  for (const SearchedPlace& place : places) {
    QString shown = place.path;
    if (home.size() > 1 && shown.startsWith(home))
      shown = QStringLiteral("~/") + shown.mid(home.size());
    lines << (place.present ? shown : shown + QLatin1Char(' ') + missing);
  }

  // Made anew each time, in the window first so that it takes the skin's style.
  auto* text = new QLabel;
  text->setObjectName(QStringLiteral("searched_places_text"));
  text->setProperty("skinStyle", QStringLiteral("path"));
  // Folder names come from the disk: never read as rich text.
  text->setTextFormat(Qt::PlainText);
  // A place longer than the line wraps after one of its separators.
  text->setWordWrap(true);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  host_->setWidget(text);  // deletes the previous list
  text->setText(lines.join(u'\n'));
  host_->verticalScrollBar()->setValue(0);
}

}  // namespace quillet
