#include "edoc_companions/U_Inutilizacao_eDoc.h"
#include "edoc_fixture.h"
#include "frame/U_MERVA.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/modal_runner.h"
#include "standin/services/manager_edoc/manager_edoc.h"

#include <QDialog>
#include <QTimeZone>

namespace {

using edoc::TipoPagina;

// The documents' lists of the manager, each with one document issued at a known reading of the
// database's clock by an emitter in a state of its own zone.
class HorariosPaginasTest : public EdocTest
{
protected:
    HorariosPaginasTest()
    {
        servidor.semearDemo();
        exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET EDOC_PORTA = :p"), {{"p", servidor.iniciar()}});
    }

    // What a reading of the machine's clock reads on the clock of `uf`, from the state's own row.
    QString noEstado(const QDateTime& gravada, const QString& uf)
    {
        const QString fuso =
            valor(QStringLiteral("SELECT FUSO_HORARIO FROM MERVA_MAT.ESTADO WHERE UF = :UF"), {{"UF", uf}}).toString();
        const int segundos = (fuso.mid(1, 2).toInt() * 3600 + fuso.mid(4, 2).toInt() * 60) *
                             (fuso.startsWith(QLatin1Char('-')) ? -1 : 1);
        return QDateTime(gravada.date(), gravada.time(), QTimeZone::systemTimeZone())
            .toTimeZone(QTimeZone(segundos))
            .toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }

    standin::ManagerEdocStandin servidor;
};

struct CasoPagina
{
    const char* nome;
    const char* grade;
    const char* coluna;
    const char* uf;
    // Puts the document on its page's list, issued at :DATA by an emitter of state :UF.
    const char* preparacao[3];
    std::function<void(TF_eDoc_Nativo&)> abre;
};

TEST_F(HorariosPaginasTest, EachListsIssueReadsOnTheClockOfItsEmittersState)
{
    const QDateTime gravada(QDate(2024, 3, 5), QTime(14, 7, 9));
    const CasoPagina casos[] = {
        {"romaneio das NF-e", "cxGridDBTVRomaneio", "cxGridDBTVRomaneioDATA_EMISSAO", "AC",
         {"UPDATE MERVA_FIS.EMPRESA SET UF = :UF WHERE CODIGO_EMPRESA = 1",
          "INSERT INTO MERVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, TIPO_DOCUMENTO, SITUACAO, SERIE, NUMERO_DOCUMENTO, "
          "CODIGO_EMPRESA, FORMA_EMISSAO, VALOR_TOTAL, DATA_EMISSAO) VALUES (9001, 1, 'D', 1, 1, 1, 1, 100, :DATA)",
          "INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_ROMANEIO, ID_NOTA_FISCAL) "
          "VALUES (9001, 900, 9001)"},
         [](TF_eDoc_Nativo& g) {
             LimpaClausulaIn(14);
             InsereClausulaIn(14, 900);
             g.gerenciarRomaneio();
         }},
        {"CT-e", "cxGridDBTCTeAvulso", "cxGridDBTCTeAvulsoDATA_EMISSAO", "SP",
         {"UPDATE MERVA_VEN.ENTIDADE SET UF = :UF, ID_CIDADE = NULL "
          "WHERE ID_ENTIDADE = (SELECT EMITENTE_ID_ENTIDADE FROM MERVA_FIS.CTE WHERE ID_CTE = 501)",
          "UPDATE MERVA_FIS.CTE SET DATA_EMISSAO = :DATA WHERE ID_CTE = 501", nullptr},
         [](TF_eDoc_Nativo& g) {
             LimpaClausulaIn(15);
             InsereClausulaIn(15, 501);
             g.gerenciarCTe();
         }},
        {"NFS-e", "cxGridDBTVNFSe", "cxGridDBTVNFSeDATA_EMISSAO", "AC",
         {"UPDATE MERVA_FIS.EMPRESA SET UF = :UF WHERE CODIGO_EMPRESA = 1",
          "INSERT INTO MERVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, TIPO_DOCUMENTO, SITUACAO, SERIE, NUMERO_DOCUMENTO, "
          "DATA_EMISSAO, CODIGO_EMPRESA, ID_ENTIDADE_DEST) VALUES (9101, 1, 'D', 1, 701, :DATA, 1, 1)",
          nullptr},
         [](TF_eDoc_Nativo& g) {
             LimpaClausulaIn(31);
             InsereClausulaIn(31, 9101);
             g.gerenciarNFSe(31);
         }},
    };
    exec(QStringLiteral("INSERT INTO MERVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA) VALUES (900, SYSDATE)"));
    TF_eDoc_Nativo& g = criaGerenciador();
    for (const CasoPagina& caso : casos) {
        SCOPED_TRACE(caso.nome);
        for (const char* sql : caso.preparacao)
            if (sql)
                exec(QLatin1String(sql), {{"UF", QLatin1String(caso.uf)}, {"DATA", gravada}});
        const QString esperado = noEstado(gravada, QLatin1String(caso.uf));
        ASSERT_NE(esperado, gravada.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
        int mostras = 0;
        modals.answer([&](QDialog&) {
            ++mostras;
            auto* grade = g.findChild<ui::DBGrid*>(QLatin1String(caso.grade));
            EXPECT_NE(grade, nullptr);
            if (!grade)
                return int(QDialog::Accepted);
            const ui::DataSetModel& modelo = *grade->dataModel();
            const QModelIndex celula = modelo.index(0, modelo.columnNamed(QLatin1String(caso.coluna)));
            EXPECT_EQ(modelo.rowCount(), 1);
            EXPECT_EQ(modelo.data(celula, Qt::DisplayRole).toString(), esperado);
            // Only what is shown: the record keeps the database's reading.
            EXPECT_EQ(modelo.data(celula, Qt::EditRole).toDateTime(), gravada);
            return int(QDialog::Accepted);
        });
        caso.abre(g);
        EXPECT_EQ(mostras, 1) << mensagens().join(QLatin1Char('\n')).toStdString();
    }
}

// The disabling dialog's "Data" beside the authority's protocol reads on the company state's clock.
TEST_F(HorariosPaginasTest, TheDisablingDialogsDateReadsOnTheCompanysStateClock)
{
    const QDateTime gravada(QDate(2024, 3, 5), QTime(14, 7, 9));
    exec(QStringLiteral("UPDATE MERVA_FIS.EMPRESA SET UF = 'AC' WHERE CODIGO_EMPRESA = 1"));
    exec(QStringLiteral("INSERT INTO MERVA_MAT.INUTILIZACAO_NFE (ID_INUTILIZACAO_NFE, SERIE, NUMERO_INICIAL, NUMERO_FINAL, "
                        "DATA_CRIACAO, USUARIO_CRIACAO, MOTIVO, CODIGO_EMPRESA, NUMERO_PROTOCOLO, INDICADOR_OPERACAO) "
                        "VALUES (77, '1', 10, 12, :DATA, 'MERVA', 'Falha na numeracao do sistema', 1, '141240000000077', 1)"),
         {{"DATA", gravada}});
    TF_Inutilizacao_eDoc::setarTipoInutilizacao(0);
    TF_Inutilizacao_eDoc dialogo;
    QString mostrada;
    modals.answer([&](QDialog&) {
        const ui::DataSetModel& modelo = *dialogo.cxGrid1->dataModel();
        for (int coluna = 0; coluna < modelo.columnCount(); ++coluna)
            if (modelo.fieldNameAt(coluna) == QLatin1String("DATA_CRIACAO"))
                mostrada = modelo.data(modelo.index(0, coluna), Qt::DisplayRole).toString();
        return int(QDialog::Rejected);
    });
    ui::showModal(dialogo);
    EXPECT_EQ(mostrada, noEstado(gravada, QStringLiteral("AC")));
}

} // namespace
