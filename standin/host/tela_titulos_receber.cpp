/*
 * Produces the slips of the selected titles in two passes. geraBoletosPlugBoleto handles the
 * titles of API accounts and returns the rest, which the slip form then generates from key list
 * 10. Both passes use that same list, so the second clears and fills it only after the first has
 * finished.
 */
#include "standin/host/tela_titulos_receber.h"

#include "standin/host/titulos_plugboleto.h"

#include "billing/U_EdocImpressaoBoleto.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/ui/message_dialogs.h"

#include <QDate>
#include <memory>

namespace host {

void geraBoletosTitulosReceber(const QList<qint64>& titulos)
{
    try {
        // The titles on accounts of the bank-slip API get their slips there.
        const QList<qint64> locais = geraBoletosPlugBoleto(titulos);
        if (locais.isEmpty())
            return;
        LimpaClausulaIn(10);
        for (qint64 titulo : locais)
            InsereClausulaIn(10, double(titulo));
        auto form = std::make_unique<TF_eDocImpressaoBoleto>();
        // Set before the form does any work; the unique_ptr remains the owner.
        F_eDocImpressaoBoleto = form.get();
        billing::GeracaoBoleto& boletos = form->boletos();
        boletos.ImpressaoBoletoPelaTelaTituloReceber = true;
        // A false result is only a warning, so the queries are still closed and the key list
        // emptied afterwards.
        if (!form->GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, QDate::currentDate(), QString(),
                               false, true, false))
            ui::warning(
                QStringLiteral("Os boletos foram gerados, mas nem todos foram enviados ou impressos."));
        form->fecharConsultas();
        LimpaClausulaIn(10);
    } catch (const platform::Abort&) {
    } catch (const std::exception& e) {
        ui::error(platform::messageOf(e));
    }
}

} // namespace host
