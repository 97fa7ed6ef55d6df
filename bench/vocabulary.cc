/*
 * Builds the word list a generated mind is written in. It starts with frequent Russian words,
 * whose first ones serve as the ignored and question words, then adds made-up word forms built
 * from syllable parts until it reaches the requested size. Words are identified by their index in
 * that list. UnknownWord makes forms of the same build that are absent from the list, for text
 * that shares no word with the mind.
 */
#include "vocabulary.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "support/test_support.h"

namespace chatmind::bench {
namespace {

using test::W;

// Frequent Russian words, roughly by frequency (UTF-8 here, Windows-1251 in
// the vocabulary); the first 200 become the ignored words.
constexpr std::string_view kCommonWords[] = {
    "и",        "в",       "не",      "на",         "я",       "что",     "с",       "он",
    "а",        "как",     "это",     "ты",         "она",     "по",      "но",      "они",
    "к",        "у",       "из",      "мы",         "за",      "вы",      "так",     "же",
    "от",       "все",     "этот",    "о",          "бы",      "только",  "мне",     "было",
    "вот",      "меня",    "еще",     "нет",        "да",      "его",     "тебя",    "ну",
    "когда",    "уже",     "для",     "кто",        "тебе",    "где",     "если",    "или",
    "есть",     "был",     "до",      "мой",        "там",     "чем",     "ли",      "почему",
    "очень",    "тут",     "может",   "себя",       "зачем",   "теперь",  "хорошо",  "надо",
    "можно",    "просто",  "ничего",  "быть",       "знаю",    "сейчас",  "даже",    "тоже",
    "здесь",    "будет",   "куда",    "сколько",    "какой",   "какая",   "какое",   "какие",
    "ее",       "им",      "их",      "при",        "без",     "под",     "над",     "через",
    "после",    "потом",   "опять",   "всегда",     "никогда", "конечно", "ладно",   "вообще",
    "откуда",   "кого",    "кому",    "чему",       "ком",     "чей",     "чья",     "чье",
    "разве",    "неужели", "отчего",  "каков",      "который", "которая", "которое", "люблю",
    "хочу",     "думаю",   "говорю",  "можешь",     "любишь",  "знаешь",  "хочешь",  "думаешь",
    "делаешь",  "привет",  "спасибо", "пожалуйста", "нужно",   "сам",     "сама",    "свой",
    "своя",     "наш",     "ваш",     "твой",       "твоя",    "моя",     "мое",     "такой",
    "такая",    "другой",  "другая",  "один",       "одна",    "два",     "три",     "раз",
    "день",     "время",   "год",     "жизнь",      "дело",    "человек", "друг",    "дом",
    "мир",      "слово",   "вопрос",  "ответ",      "много",   "мало",    "больше",  "меньше",
    "лучше",    "хуже",    "снова",   "сразу",      "тогда",   "иногда",  "давно",   "скоро",
    "завтра",   "вчера",   "сегодня", "утром",      "вечером", "ночью",   "весь",    "вся",
    "всю",      "этого",   "этом",    "том",        "той",     "тот",     "та",      "то",
    "те",       "ним",     "ней",     "нам",        "вам",     "нас",     "вас",     "ему",
    "себе",     "со",      "во",      "об",         "ни",      "ведь",    "вдруг",   "пусть",
    "хотя",     "чтобы",   "потому",  "поэтому",    "значит",  "кстати",  "правда",  "точно",
    "говорить", "сказать", "знать",   "видеть",     "думать",  "хотеть",  "любить",  "жить",
    "работа",   "город",   "музыка",  "погода",     "книга",   "кино",    "игра",    "школа",
};

// Every entry must also be in kCommonWords; the constructor throws std::logic_error otherwise.
constexpr std::string_view kQuestionWordList[] = {
    "как",     "что",     "где",   "когда",   "почему", "зачем", "кто",     "куда",
    "откуда",  "сколько", "какой", "какая",   "какое",  "какие", "чей",     "чья",
    "чье",     "ли",      "разве", "неужели", "отчего", "каков", "который", "которая",
    "которое", "кого",    "кому",  "чему",    "чем",    "ком",
};

// Syllable parts that MakeForm joins: an onset, a vowel and sometimes a coda per syllable, then
// one ending.
constexpr std::string_view kOnsets[] = {"б",  "в",  "г",  "д",  "ж",  "з",  "к",  "л",  "м",
                                        "н",  "п",  "р",  "с",  "т",  "ф",  "х",  "ч",  "ш",
                                        "бр", "вр", "гр", "др", "кр", "пр", "тр", "ст", "сл",
                                        "см", "сп", "ск", "зв", "пл", "кл", "гл", "щ",  "ц"};
constexpr std::string_view kVowels[] = {"а", "о", "у", "ы", "и", "е", "я", "ю"};
constexpr std::string_view kCodas[] = {"н", "р", "л", "с", "т", "к", "м", "ст", "нт"};
constexpr std::string_view kEndings[] = {
    "",    "а",   "о",  "ы",   "и",   "ой",   "ый",  "ая",  "ое",  "ые",   "ать", "ить",
    "еть", "ет",  "ит", "ешь", "ишь", "ют",   "ут",  "ал",  "ила", "ость", "ка",  "ик",
    "ом",  "ами", "ах", "ов",  "ей",  "ение", "ный", "ная", "ное", "ные",  "ого"};

// Converts each UTF-8 entry to Windows-1251 through W, keeping the table's order, which later
// becomes the word IDs.
template <std::size_t N>
std::vector<std::string> Converted(const std::string_view (&utf8)[N]) {
  std::vector<std::string> converted;
  converted.reserve(N);
  for (std::string_view text : utf8) converted.push_back(W(text));
  return converted;
}

template <typename T>
const T& Pick(Random& random, const std::vector<T>& items) {
  // Uniform pick; the list must be non-empty.
  return items[random.Below(items.size())];
}

}  // namespace

char Capital(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Only bytes from 0xE0 up are shifted down by 0x20; every other byte comes back unchanged.
  return byte >= 0xE0 ? static_cast<char>(byte - 0x20) : c;
}

// The Zipf distribution is sized to the same count that the word list grows to below, at least
// kSmallest.
Vocabulary::Vocabulary(Random& random, std::size_t size)
    : words_(Converted(kCommonWords)),
      zipf_(std::max(size, kSmallest), 1.0),
      onsets_(Converted(kOnsets)),
      vowels_(Converted(kVowels)),
      codas_(Converted(kCodas)),
      endings_(Converted(kEndings)) {
  known_.insert(words_.begin(), words_.end());
  // known_ is a set, so a duplicate common word leaves it smaller than the list.
  if (known_.size() != words_.size() || words_.size() < kIgnoredWords) {
    throw std::logic_error("the common words must be distinct and outnumber the ignored ones");
  }
  // A made-up form that repeats a known word is dropped and another drawn, so the loop ends only
  // once the list holds max(size, kSmallest) distinct words.
  while (words_.size() < std::max(size, kSmallest)) {
    std::string form = MakeForm(random);
    if (known_.insert(form).second) words_.push_back(std::move(form));
  }
  const auto id_of = [this](std::string_view utf8) {
    // Linear search on the converted form; the returned ID is the word's position in words_.
    const auto found = std::find(words_.begin(), words_.end(), W(utf8));
    if (found == words_.end()) throw std::logic_error("a question word is not a common word");
    return static_cast<WordId>(found - words_.begin());
  };
  negation_ = id_of("не");
  for (std::string_view word : kQuestionWordList) question_words_.push_back(id_of(word));
  // Neutral ignored words are the first kIgnoredWords IDs minus the negation and the question
  // words, so adding them to a line changes none of its kinds.
  for (WordId id = 0; id < kIgnoredWords; ++id) {
    if (id != negation_ && !IsQuestionWord(id)) neutral_ignored_.push_back(id);
  }
}

WordId Vocabulary::SampleSignificant(Random& random) const {
  // Rejection sampling: draws again until the word lies outside the ignored ones.
  for (;;) {
    const WordId id = Sample(random);
    if (!IsIgnored(id)) return id;
  }
}

bool Vocabulary::IsQuestionWord(WordId id) const {
  // Linear over the 30 question words.
  return std::find(question_words_.begin(), question_words_.end(), id) != question_words_.end();
}

std::string Vocabulary::UnknownWord(Random& random) const {
  // Draws until the form is not in known_, so the result never matches a vocabulary word.
  for (;;) {
    std::string form = MakeForm(random);
    if (!known_.contains(form)) return form;
  }
}

std::string Vocabulary::MakeForm(Random& random) const {
  std::string form;
  // Mostly one or two syllables, as in running text.
  const std::size_t roll = random.Below(20);
  // Of the 20 rolls, 0 to 6 give one syllable, 7 to 16 two and 17 to 19 three: 35%, 50% and 15%.
  const std::size_t syllables = roll < 7 ? 1 : roll < 17 ? 2 : 3;
  for (std::size_t i = 0; i < syllables; ++i) {
    form += Pick(random, onsets_);
    form += Pick(random, vowels_);
    // Each syllable has a 30% chance of a coda, for example an onset, a vowel and a coda, then the
    // ending.
    if (random.Percent(30)) form += Pick(random, codas_);
  }
  return form + Pick(random, endings_);
}

}  // namespace chatmind::bench
