#include "mdfe/mdfe_edit_horario.h"

#include "edoc_core/horario_mdfe.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/ui/calendar_popup.h"
#include "platform/ui/data_source.h"

namespace mdfe {

namespace {

QString textoDaLinha(const db::Field* data, const char* campo)
{
    const db::Field* f = data ? data->dataSet()->findField(QLatin1String(campo)) : nullptr;
    return f ? f->asString() : QString();
}

} // namespace

EditHorarioNoEstado::EditHorarioNoEstado(ui::DataSource* fonte, const QString& campo, QWidget* parent)
    : ui::DBEdit(parent)
{
    setDataSource(fonte);
    setDataField(campo);
    connect(fonte, &ui::DataSource::dataChange, this, [this](db::Field* mudou) {
        if (mudou && (mudou->fieldName() == QLatin1String("EMITENTE_UF") ||
                      mudou->fieldName() == QLatin1String("FUSO_HORARIO_EMITENTE")))
            refresh();
    });
}

QString EditHorarioNoEstado::uf() const
{
    return textoDaLinha(link().field(), "EMITENTE_UF");
}

QString EditHorarioNoEstado::fuso() const
{
    return textoDaLinha(link().field(), "FUSO_HORARIO_EMITENTE");
}

void EditHorarioNoEstado::refresh()
{
    if (link().modified())
        return;
    ui::DBEdit::refresh();
    const db::Field* f = link().field();
    if (!f || f->isNull())
        return;
    const QDateTime noEstado = relogioDoEstado(f->asDateTime(), fuso(), uf());
    const bool digitando = hasFocus() || link().editing() || !inputMask().isEmpty();
    showText(digitando ? f->editTextOf(noEstado) : f->displayTextOf(noEstado));
}

void EditHorarioNoEstado::showCalendar()
{
    const db::Field* f = link().field();
    if (!f || isReadOnly() || !isEnabled())
        return;
    const QDateTime mostrada = f->isNull() ? QDateTime() : relogioDoEstado(f->asDateTime(), fuso(), uf());
    ui::showCalendarPopup(*this, mostrada.date(), true, [this](const QDate& dia) {
        db::Field* campo = link().field();
        if (!campo || !link().beginUserEdit())
            return;
        if (dia.isValid()) {
            const QTime hora = campo->isNull() ? QTime(0, 0) : relogioDoEstado(campo->asDateTime(), fuso(), uf()).time();
            campo->setValue(relogioDoServidor(QDateTime(dia, hora), fuso(), uf()));
        } else {
            campo->clear();
        }
        link().setModified(false);
        refresh();
    });
}

void EditHorarioNoEstado::write()
{
    db::Field* f = link().field();
    if (!f)
        return;
    // The field reads the text as it reads any date; what it read is a time on the state's clock.
    ui::DBEdit::write();
    if (!f->isNull())
        f->setValue(relogioDoServidor(f->asDateTime(), fuso(), uf()));
}

} // namespace mdfe
