#pragma once

#include "edoc_core/tipo_pagina.h"
#include "edoc_frame/pagina_dfe.h"

#include <QObject>
#include <QString>

class IMolduraManager;
class QCheckBox;
class QComboBox;
class QGroupBox;
class ImpressaoDocumentosServidor;

namespace edoc {

// The user's choice of printing through the fiscal-document server on the manager's panel:
// "Utilizar Gerenciador eDoc" (`CheckUtilizaImpressaoEdoc`) and the company's printers
// (`ComboBoxImpressoras`, from `impressoras_edoc`), read when the form shows and written when it
// closes (edoc_core/relatorios/preferencias_impressao.h).
class PreferenciaImpressoraServidor : public QObject
{
    Q_OBJECT
public:
    explicit PreferenciaImpressoraServidor(QGroupBox& painel);

    QCheckBox* CheckUtilizaImpressaoEdoc;
    QComboBox* ComboBoxImpressoras;

    // The user's row and the company's printers (`codigoEmpresa`).
    void carregarPreferenciasUsuario(double codigoEmpresa);
    void CheckUtilizaImpressaoEdocClick();
    void gravarPreferenciasUsuario();
    // The printer for the server's prints: the chosen one when the box is ticked and another than
    // the first (the server's default) is chosen; empty otherwise.
    QString retornaImpressoraEdoc() const;

private:
    QString m_impressorasEmpresa;
    QString m_impressoraUsuario;
};

// "Imprime" and "Preview" of a page of the server-mode manager over key list 1 (the page's
// selection, made by the caller): notes (NF-e, NFS-e and romaneio pages), CT-e (CT-e and trip
// pages), manifests (printing only; their preview is the MDF-e page's).
void imprimirDocumentosServidor(IMolduraManager& moldura, TipoPagina pagina);
void previewDocumentosServidor(IMolduraManager& moldura, TipoPagina pagina);

// The received-document page of the server-mode manager: "Preview" fetches the note's or CT-e's
// PDF from the server and opens it, "Imprime" prints it at the server; an EXCEPTION reply is a red
// line of the log. "Exporta XML" saves the XML the distribution service delivered, as the kit
// mode's page does (xml_recebido.h).
class PaginaDFeServidor : public PaginaDFe
{
    Q_OBJECT
public:
    using PaginaDFe::PaginaDFe;

    void exportarXml() override;
    void imprimir() override;
    void preview() override;

private:
    void processarDocumentoImportado(const QString& vTipo);
};

} // namespace edoc
