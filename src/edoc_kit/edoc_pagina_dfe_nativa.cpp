#include "edoc_kit/edoc_pagina_dfe_nativa.h"

#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/cores_log.h"
#include "edoc_frame/xml_recebido.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/core/private_temp.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/message_dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QWidget>

namespace edoc {

void PaginaDFeNativa::exportarXml()
{
    acaoDocumentoRecebido(QStringLiteral("Exportar"));
}

void PaginaDFeNativa::imprimir()
{
    acaoDocumentoRecebido(QStringLiteral("Imprimir"));
}

void PaginaDFeNativa::preview()
{
    acaoDocumentoRecebido(QStringLiteral("Visualizar"));
}

void PaginaDFeNativa::acaoDocumentoRecebido(const QString& vTipo)
{
    IMolduraManager& m = moldura();
    try {
        m.limparLog();
        db::Query& nota = *Q_NotasDestinadas;
        const QString chave = nota.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString();
        const QString numero = nota.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString();
        if (vTipo == QLatin1String("Exportar")) {
            exportarXmlRecebido(m, aba()->window(), chave);
            return;
        }
        const bool cte = nota.fieldByName(QStringLiteral("ESPECIE")).asString().toUpper() == QLatin1String("CTE");
        ClienteManagerEdoc& cliente = m.clienteManager();
        cliente.setarParametrosEDocNFCe(int(nota.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger()),
                                        TTipoConexao::tcBDE, 0, TOrigemEnvio_Log::oeGerenciadoreDOC);
        m.exibirLog(QStringLiteral("Buscando documento eletrônico..."));
        m.exibirLog((cte ? QStringLiteral("Realizando download da CT-e ") : QStringLiteral("Realizando download da NF-e ")) +
                    numero + QStringLiteral(" ..."));
        const QString caminho = cte ? QStringLiteral("/ManagerAPIWeb/cte/imprime") : QStringLiteral("/ManagerAPIWeb/nfe/imprime");
        const auto recusar = [&m](const QString& resposta) {
            if (resposta.toUpper().contains(QLatin1String("EXCEPTION"))) {
                m.exibirLog(resposta, cor::falha());
                throw platform::Abort();
            }
        };
        if (vTipo == QLatin1String("Visualizar")) {
            const net::FormFields consulta =
                cte ? net::FormFields{{QStringLiteral("ChaveNota"), chave}, {QStringLiteral("url"), QStringLiteral("1")}}
                    : net::FormFields{{QStringLiteral("ChaveNota"), chave},
                                      {QStringLiteral("url"), QStringLiteral("1")},
                                      {QStringLiteral("ModoImpressao"), QStringLiteral("PDF")}};
            const QString resposta = cliente.get(caminho, consulta).trimmed();
            recusar(resposta);
            const QString pdf = QDir(platform::privateTempFolder()).filePath(chave + QStringLiteral(".pdf"));
            cliente.baixarArquivo(resposta, pdf);
            m.exibirLog(QStringLiteral("Donwload realizado com sucesso, abrindo arquivo ..."), cor::sucesso());
            const QString mesclado =
                MesclaPDF({pdf}, (cte ? QStringLiteral("Dactes") : QStringLiteral("Danfe")) +
                                     QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyhhmmss")) +
                                     QStringLiteral(".pdf"));
            if (!AbreArquivo(mesclado))
                m.exibirLog(QStringLiteral("Documento gravado em ") + QDir::toNativeSeparators(mesclado));
            return;
        }
        // No printer named: the server prints on its default one.
        const net::FormFields consulta =
            cte ? net::FormFields{{QStringLiteral("ChaveNota"), chave},
                                  {QStringLiteral("Url"), QStringLiteral("2")},
                                  {QStringLiteral("Impressora"), QStringLiteral("")},
                                  {QStringLiteral("ModoImpressao"), QStringLiteral("impressora")},
                                  {QStringLiteral("quantidade"), QStringLiteral("1")}}
                : net::FormFields{{QStringLiteral("ChaveNota"), chave},
                                  {QStringLiteral("Impressora"), QStringLiteral("")},
                                  {QStringLiteral("ModoImpressao"), QStringLiteral("Impressora")},
                                  {QStringLiteral("quantidade"), QStringLiteral("1")},
                                  {QStringLiteral("Url"), QStringLiteral("0")}};
        recusar(cliente.get(caminho, consulta));
        ui::information(QStringLiteral("Documento impresso na impressora padrão!"));
    } catch (const platform::Abort&) {
        // Stopped by the user, or its message was already shown.
    } catch (const std::exception& e) {
        m.exibirLog(platform::messageOf(e), cor::falha());
    }
}

} // namespace edoc
