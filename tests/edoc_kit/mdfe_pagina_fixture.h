#pragma once

#include "edoc_fixture.h"
#include "frame/U_MERVA.h"
#include "platform/db/field.h"
#include "standin/services/sefaz/sefaz_simulada.h"
#include "platform/ui/db_grid.h"

#include <QList>
#include <QStringList>

// The kit-mode manager's MDF-e page on the demo database: released manifest 7 ("107", typing) and
// the other demo manifests of company 1 (2 authorised, 6 in process, 8 still open...).
class MDFePaginaTest : public EdocTest
{
protected:
    static constexpr int kManifestoDemo = 7;

    edoc::PaginaMDFe& pagina() { return *gerenciador().paginaMDFe(); }

    // Hands `ids` over in key list 16 as the manifest list does, opens the page through
    // gerenciarMDFe and runs `passo` while the manager is on screen.
    void abreMDFe(const QList<int>& ids, const std::function<void()>& passo)
    {
        LimpaClausulaIn(16);
        for (const int id : ids)
            InsereClausulaIn(16, id);
        modals.answer([passo](QDialog&) {
            passo();
            return int(QDialog::Accepted);
        });
        gerenciador().gerenciarMDFe();
    }

    // The listed manifests, in the grid's order, and those ticked.
    QList<int> listados() { return pagina().ordemExibicao(); }
    QList<int> marcados()
    {
        QList<int> ids;
        db::Query& lista = *pagina().Q_MDFe;
        const int sel = lista.fieldByName(QStringLiteral("SEL")).index();
        const QList<int> ordem = listados();
        for (int linha = 0; linha < ordem.size(); ++linha)
            if (lista.rowValueAt(linha, sel).toInt() == 1)
                ids << ordem[linha];
        return ids;
    }
    // Ticks or unticks a row through the grid's tick column.
    void marca(int id, bool marcado)
    {
        ui::DataSetModel& modelo = *pagina().cxGridDBTVMDFe->dataModel();
        const int linha = int(listados().indexOf(id));
        ASSERT_GE(linha, 0) << id;
        ASSERT_TRUE(modelo.setData(modelo.index(linha, 0), marcado ? Qt::Checked : Qt::Unchecked,
                                   Qt::CheckStateRole));
    }

    QVariant coluna(const char* nome, int id)
    {
        return valor(
            QStringLiteral("SELECT %1 FROM MERVA_FIS.MDFE WHERE ID_MDFE = :ID").arg(QLatin1String(nome)),
            {{"ID", id}});
    }
    QString situacao(int id) { return coluna("SITUACAO_MDFE", id).toString(); }

    // The kit's calls other than the service status and the certificate's expiry the opening asks.
    QStringList chamadasEnvio() const
    {
        QStringList operacoes;
        for (const kit::Chamada& chamada : diarioKit.diario())
            if (chamada.operacao != QLatin1String("StatusServico") &&
                chamada.operacao != QLatin1String("GetVencimentoCertificado"))
                operacoes << chamada.operacao;
        return operacoes;
    }

    // The authority's next answer to a manifest's send.
    void roteirizaEnvio(standin::sefaz::Resultado::Tipo tipo, const QString& cStat = {}, const QString& texto = {})
    {
        standin::sefaz::Resultado resultado;
        resultado.tipo = tipo;
        resultado.cStat = cStat;
        resultado.xMotivo = texto;
        resultado.mensagem = texto;
        sefaz.roteiro().proxima(standin::sefaz::Componente::MDFe, QStringLiteral("EnviarMDFeSincrono"),
                                QStringLiteral("*"), resultado);
    }
};
