// Filling the router's cells from the host's list of records. The cells are kept from one
// showing to the next and made again only when the number of cells needed changes, so that a
// showing normally makes no view but the new stack cell.

#include <foundation/NSMutableArray.h>

#include <UI/Router/RouterView.h>

#include <algorithm>

void RouterView::updateCellsWithNewApplications(NSArray* records, bool includingFrontMostApplication)
{
    if (!records)
        return;
    if (!m_reusableRouterCells)
        m_reusableRouterCells = NSArray::array();

    NSUInteger count = records->count();
    NSUInteger shown = std::min(count, maximumApplicationCells);
    // Rebuilt whenever the list does not hold one cell per record shown. That includes five
    // cells met by fewer records: keeping them would leave the leftmost cells showing records
    // that are no longer in the list, and a release over one would launch a stale application.
    if (m_reusableRouterCells->count() != shown)
        prepareReusableRouterCells(records);

    // Record 0 goes to the last cell, the rightmost on the circle; each later record stands one
    // slot further left.
    NSArray* cells = m_reusableRouterCells.get();
    NSUInteger cellCount = cells->count();
    for (NSUInteger i = 0; i < shown && i < cellCount; ++i) {
        auto* cell = objectCast<RouterReusableCellView>(cells->objectAtIndex(cellCount - 1 - i));
        auto* record = objectCast<NimbrelApplicationLayoutStruct>(records->objectAtIndex(i));
        if (cell)
            cell->updateWithLayoutStruct(record, m_nimbrelViewBackgroundColor.get());
    }

    if (m_goToPreviousAppButton)
        m_goToPreviousAppButton->setEnabled(count > 0);

    updateStaticCellPosition();
    // The counter counts every application of the list, shown or not, and the one in front.
    m_staticRouterStackCell->updateStaticCounterWithValue(includingFrontMostApplication ? count + 1 : count);
}

void RouterView::prepareReusableRouterCells(NSArray* records)
{
    NSUInteger count = records ? records->count() : 0;
    NSUInteger cellCount = std::min(count, maximumApplicationCells);

    if (m_reusableRouterCells) {
        for (const Ref<Object>& cell : *m_reusableRouterCells) {
            if (auto* view = objectCast<UIView>(cell.get()))
                view->removeFromSuperview();
        }
    }
    m_reusableRouterCells = NSArray::array();

    Ref<NSMutableArray> cells = NSMutableArray::arrayWithCapacity(cellCount);
    for (NSUInteger i = 0; i < cellCount; ++i) {
        // More records than the table knows are spread over the whole upper half-circle by an
        // even step instead.
        double angle = count > maximumApplicationCells ? 180.0 / static_cast<double>(cellCount) * static_cast<double>(i + 1)
                                                       : getHardcodedAngleByApplicationsCount(count, i);
        Ref<RouterReusableCellView> cell = make<RouterReusableCellView>();
        cell->init();
        addSubview(cell);
        activateConstraintsForCell(cell.get(), calculateCoordinatesForCellWithAngle(angle, outerRadius));
        cells->addObject(cell);
    }
    m_reusableRouterCells = cells->copy();
}
