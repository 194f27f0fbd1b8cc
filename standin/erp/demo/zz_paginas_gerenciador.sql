-- Pages of the document managers that the other demo rows leave out of reach.
--
-- Company 2 watches its notes issued in EPEC contingency (861 in process, 862 rejected) every five
-- minutes: the server-mode manager's alert shows them, its button opens their list.
UPDATE MERVA_NFE.PARAMETROS SET ATIVA_CONTROLE_EPEC = 1, CONTROLE_EPEC_INTERVALO = 5 WHERE CODIGO_EMPRESA = 2;

-- Note 4521 of the supplier Cerealista Rio Verde (entity 532), imported by company 1 from the
-- document the authority delivered (its XML kept as downloaded): the entry-note screen opens it on
-- the received-documents page (mdfe_host --edoc dfe --edoc-ids 3601).
INSERT INTO MERVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, SEQUENCIAL_NOTA, TIPO_DOCUMENTO, SITUACAO, SERIE, NUMERO_DOCUMENTO, DATA_EMISSAO, CHAVE_ACESSO, NOME_DEST, VALOR_TOTAL, PESO_BRUTO, CODIGO_EMPRESA, FORMA_EMISSAO)
VALUES (3601, 3601, 0, 'A', 1, 4521, SYSDATE, '52261208765432000103550010000045211045218734', 'Transportes Demonstração Ltda', 12600.0, 9000.0, 1, 1);
INSERT INTO MERVA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, ID_NOTA_FISCAL, IMPORTADA, ESPECIE, SITUACAO_IMPORTACAO, ID_ENTIDADE_EMITENTE, CODIGO_EMPRESA, DATA_ENTRADA)
VALUES (3601, 3601, 1, 'NFE', 'F', 532, 1, SYSDATE);
INSERT INTO MERVA_FIS.MDE_XMLNFE (CHAVE, ARQUIVO_ZIP_NOME, ARQUIVO_XML)
VALUES ('52261208765432000103550010000045211045218734', 'dfe/2026/52261208765432000103550010000045211045218734-procNFe.xml',
'<?xml version="1.0" encoding="UTF-8"?><nfeProc xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00"><NFe><infNFe Id="NFe52261208765432000103550010000045211045218734" versao="4.00"><ide><cUF>52</cUF><cNF>04521873</cNF><natOp>VENDA DE PRODUCAO DO ESTABELECIMENTO</natOp><mod>55</mod><serie>1</serie><nNF>4521</nNF><tpNF>1</tpNF><tpEmis>1</tpEmis><cDV>4</cDV><tpAmb>2</tpAmb></ide><emit><CNPJ>08765432000103</CNPJ><xNome>Cerealista Rio Verde Ltda</xNome><enderEmit><xMun>Rio Verde</xMun><UF>GO</UF></enderEmit></emit><dest><CNPJ>47382915000172</CNPJ><xNome>Transportes Demonstracao Ltda</xNome></dest><det nItem="1"><prod><cProd>2002</cProd><xProd>MILHO EM GRAOS</xProd><NCM>10059010</NCM><uCom>KG</uCom><qCom>9000.0000</qCom><vUnCom>1.4000000000</vUnCom><vProd>12600.00</vProd></prod></det><total><ICMSTot><vNF>12600.00</vNF></ICMSTot></total></infNFe></NFe><protNFe versao="4.00"><infProt><tpAmb>2</tpAmb><chNFe>52261208765432000103550010000045211045218734</chNFe><nProt>152260000045218</nProt><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>');
