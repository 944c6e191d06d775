#pragma once
// How the deadline list shows a remembered point's text: the model may have written a point from a
// text it read before the user confirmed a password in it, so the point of a note holding
// confirmed passwords is shown with them masked, as the note's own text is.

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::remember {
class DeadlineIndex;
} // namespace tesmora::remember

namespace tesmora::ui::lists {

// Has `index` mask its point texts with the passwords `store` holds for their notes. The
// arrangement asks from several threads at once: they read the store one at a time. `store` must
// outlive the index's use of it (another call replaces it).
void mask_point_texts(remember::DeadlineIndex& index, store::Store& store);

} // namespace tesmora::ui::lists
